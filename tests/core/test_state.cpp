// Start values of the program-wide state and the known_phases and map_kind queries.
#include <gtest/gtest.h>
#include "core/state.h"

TEST(State, KnownPhasesIgnoresTheF000Record) {
  init_state();
  nof_refl = 4;
  refl[4].phased = 1.0f;  // the F(000) record
  refl[4].F = 12.0f;
  EXPECT_EQ(known_phases(), 0);
  refl[2].phased = 1.0f;
  EXPECT_EQ(known_phases(), 1);
}

// A map with a sign is a Fourier map whatever is on the screen (a permutation run computes its maps
// under a superposition map); without one the superposition shown goes on, any other map is a Patterson map.
TEST(State, MapKindFollowsTheSignsThenTheSuperpositionShown) {
  struct Case {
    bool signed_table;
    MapKind shown, made;
  };
  const Case cases[] = {
      {true, MAP_SUM, MAP_FOURIER},          {true, MAP_MINIMUM, MAP_FOURIER},
      {true, MAP_PATTERSON, MAP_FOURIER},    {false, MAP_SUM, MAP_SUM},
      {false, MAP_MINIMUM, MAP_MINIMUM},     {false, MAP_FOURIER, MAP_PATTERSON},
      {false, MAP_PATTERSON, MAP_PATTERSON},
  };
  for (const Case &c : cases) {
    init_state();
    nof_refl = 3;
    refl[1].phased = c.signed_table ? 1.0f : 0.0f;
    map_shown = c.shown;
    EXPECT_EQ(map_kind(), c.made) << "signed " << c.signed_table << ", shown " << c.shown;
  }
}
