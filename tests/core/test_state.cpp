// Start values of the program-wide state and the known_phases query.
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
