// An exercise made from a crystal structure: the |F| of one centric zone in the program's reflection
// format, and the true signs of the projection at the origin of its plane group's setting.
#pragma once
#include <array>                // for std::array
#include <complex>              // for std::complex
#include <gemmi/symmetry.hpp>   // for gemmi::Op::Miller
#include <string>               // for std::string
#include <vector>               // for std::vector
#include "exercise/structure.h" // for Crystal
#include "import/zone.h"        // for Zone, ZoneProjection

// The model of sigma(F): a relative error of the amplitude, and a floor as a share of F(000), added in
// quadrature, sigma(F) = sqrt((RELATIVE_ERROR |F|)^2 + (ERROR_FLOOR F(000))^2).
constexpr double RELATIVE_ERROR = 0.02;
constexpr double ERROR_FLOOR = 0.002;
// The resolution of an exercise when none is asked for, Angstrom.
constexpr double DEFAULT_D_MIN = 1.0;

// What the command line asks for.
struct ExerciseRequest {
  std::string structure;     // the structure file
  Zone zone = Zone::HK0;
  double d_min = DEFAULT_D_MIN;  // the high-resolution limit, Angstrom
  bool limit_given = false;  // d_min was on the command line
  bool noise = false;        // |F| drawn with its sigma from a normal distribution
  unsigned long seed = 0;    // of that draw
  std::string observed;      // a data file whose |F| of the zone are taken instead of the calculated ones
};

// Reads the arguments of tavelin-exercise (argv[0] the program name): [--noise SEED] STRUCTURE ZONE
// [high res] [--observed DATA]. "" or why they cannot be read.
std::string parse_exercise_arguments(int argc, const char *const *argv, ExerciseRequest *request);

// One reflection of an exercise.
struct ExerciseReflection {
  std::array<int, 2> index;  // h', k' of the projection
  gemmi::Op::Miller hkl;     // the reflection of the crystal
  double F;                  // the structure factor of the projection at its origin: real, with its sign;
                             // 0 for an observed reflection whose calculated |F| rounds to 0.000 (no sign)
  double F_obs, sigma;       // |F| as written (with noise when asked for, or observed) and its sigma
};

struct Exercise {
  ZoneProjection zone;
  double f000 = 0;                               // electrons in the cell
  std::vector<ExerciseReflection> reflections;   // the unique ones with |F| >= 0.0005, in the order written
  int zeros = 0;                                 // unique reflections left out for an |F| that rounds to 0.000
  // With observed data: the reflections observed that the structure gives no sign, those calculated
  // within the data's range that were not observed, and the agreement of the others,
  // R = sum ||Fo| - k |Fc|| / sum |Fo| with k = sum |Fo| / sum |Fc|.
  int only_observed = 0, only_calculated = 0;
  double r_factor = 0, scale = 0;
  double d_min = 0;                              // the high-resolution limit of the reflections written
};

// The structure factor of the crystal's projection at the origin of the zone's plane-group setting:
// F(h, k, l) exp(2 pi i phase_shift), real for a centric zone. (0, 0, 0) gives F(000).
std::complex<double> projected_factor(const Crystal &crystal, const ZoneProjection &zone, const gemmi::Op::Miller &hkl);

// Lists the zones of the crystal's group, checks that the one asked for is centric, and computes the
// zone's unique reflections with d >= d_min (absences left out) that the program can hold. "" or the refusal.
std::string make_exercise(const Crystal &crystal, const ExerciseRequest &request, Exercise *exercise);

// The zone's observed amplitudes from request.observed (MTZ, SHELX .hkl or .fcf, CIF) through the import,
// each with the structure factor the crystal gives it at the projection's origin, and their agreement.
// "" or the refusal.
std::string make_observed_exercise(const Crystal &crystal, const ExerciseRequest &request, Exercise *exercise);

// The names of the files of an exercise: STRUCTURE_ZONE.in and .signs, STRUCTURE the structure file's
// name without its directory and its ending.
std::string exercise_name(const ExerciseRequest &request, const char *ending);

// Writes the reflection file and the signs file of the exercise into the working directory as a pair:
// both replaced, only when both are complete, or neither. "" or why they could not be written, or why
// the program would refuse the reflection file.
std::string write_exercise(const Crystal &crystal, const ExerciseRequest &request, const Exercise &exercise);

// The whole program: "" when the files are written, else the message that says why not.
std::string run_exercise(int argc, const char *const *argv);
