// Command-line forms: input file, Patterson contour options, data files to convert and resolution limits.
#include <gtest/gtest.h>  // for TEST, EXPECT_*, CaptureStdout
#include <string>          // for std::string
#include <vector>          // for std::vector
#include "core/reader.h"  // for parse_arguments, is_mtz_name, print_usage

namespace {

// Takes the words by value and puts the program name in front, so parse_arguments sees them as
// argv with argv[0] first. For {"P", "data.in"} it gets argc 3.
Arguments parse(std::vector<const char *> words) {
  words.insert(words.begin(), "tavelin");
  return parse_arguments(static_cast<int>(words.size()), words.data());
}

// Holds one command line and what parse_arguments must give for it. When no limits are given,
// res_low is 1.0e10f and res_high is 0.0f. In every row, patt_stupid and two_patt are 0 or 1.
struct ArgCase {
  std::vector<const char *> words;
  bool usage;
  bool convert;  // a data file of another program is converted first
  std::string input;
  std::string phases;
  bool default_input;
  int patt_stupid, two_patt;
  float res_low, res_high;
};

}  // namespace

// The rows show the rules. One word is the input. P, Pat, patterson and p2.in set patt_stupid; 2
// and 2percent set two_patt. An unknown first word is the input, and the word after it is the
// phase list. A name ending in .mtz, .hkl or .cif, in any case, is converted into from_mtz.in,
// from_hkl.in or from_cif.in. One limit before it sets res_high. Two limits set both, with the
// larger as res_low in either order: 6 2 and 2 6 both give 6 and 2.
TEST(Arguments, FormsGiveFlagsLimitsAndInput) {
  const ArgCase cases[] = {
      {{}, false, false, "tavelin.in", "", true, 0, 0, 1.0e10f, 0.0f},
      {{"data.in"}, false, false, "data.in", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"P", "data.in"}, false, false, "data.in", "", false, 1, 0, 1.0e10f, 0.0f},
      {{"patterson", "data.in"}, false, false, "data.in", "", false, 1, 0, 1.0e10f, 0.0f},
      {{"Pat", "data.in"}, false, false, "data.in", "", false, 1, 0, 1.0e10f, 0.0f},
      {{"2", "data.in"}, false, false, "data.in", "", false, 0, 1, 1.0e10f, 0.0f},
      {{"2percent", "data.in"}, false, false, "data.in", "", false, 0, 1, 1.0e10f, 0.0f},
      // A phase list after the file: only the forms refused above take that meaning.
      {{"x", "data.in"}, false, false, "x", "data.in", false, 0, 0, 1.0e10f, 0.0f},
      {{"data.in", "phased.out_2"}, false, false, "data.in", "phased.out_2", false, 0, 0, 1.0e10f, 0.0f},
      {{"P", "data.in", "phased.out_2"}, false, false, "data.in", "phased.out_2", false, 1, 0, 1.0e10f, 0.0f},
      {{"2", "data.in", "phased.out_2"}, false, false, "data.in", "phased.out_2", false, 0, 1, 1.0e10f, 0.0f},
      {{"p2.in", "phased.out_2"}, false, false, "phased.out_2", "", false, 1, 0, 1.0e10f, 0.0f},
      {{"crystal.mtz", "phased.out_2"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"a", "b", "data.in"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"crystal.mtz"}, false, true, "from_mtz.in", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"2", "crystal.mtz"}, false, true, "from_mtz.in", "", false, 0, 0, 1.0e10f, 2.0f},
      // A limit must be a finite positive number: anything else gives the usage text, with no conversion.
      {{"P", "crystal.MTZ"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"abc", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"1e400", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"-3", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"0", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"2.5A", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"6", "abc", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"6", "2", "crystal.Mtz"}, false, true, "from_mtz.in", "", false, 0, 0, 6.0f, 2.0f},
      {{"2", "6", "crystal.Mtz"}, false, true, "from_mtz.in", "", false, 0, 0, 6.0f, 2.0f},
      {{"low", "2.5", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"nan", "inf", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"1.5e1", "2.5", "crystal.mtz"}, false, true, "from_mtz.in", "", false, 0, 0, 15.0f, 2.5f},
      {{"1", "6", "2", "crystal.mtz"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{".mtz"}, false, true, "from_mtz.in", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"mtz"}, false, false, "mtz", "", false, 0, 0, 1.0e10f, 0.0f},
      // SHELX and mmCIF files take the same limits and are converted into their own files.
      {{"data.hkl"}, false, true, "from_hkl.in", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"6", "2", "data.HKL"}, false, true, "from_hkl.in", "", false, 0, 0, 6.0f, 2.0f},
      {{"2", "r1abcsf.CiF"}, false, true, "from_cif.in", "", false, 0, 0, 1.0e10f, 2.0f},
      {{"abc", "data.cif"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"data.hkl", "phased.out_2"}, true, false, "", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"hkl"}, false, false, "hkl", "", false, 0, 0, 1.0e10f, 0.0f},
      {{"data.hkl5"}, false, false, "data.hkl5", "", false, 0, 0, 1.0e10f, 0.0f},
  };
  for (const ArgCase &c : cases) {
    std::string label;
    // Joins the words with a blank after each, so a failing row is named by its command line, such
    // as "6 2 crystal.Mtz ".
    for (const char *w : c.words) label += std::string(w) + " ";
    SCOPED_TRACE(label);
    const Arguments a = parse(c.words);
    EXPECT_EQ(a.usage, c.usage);
    // When the usage text is expected, only convert is checked to be false; the other fields of
    // such rows are not compared.
    if (c.usage) {
      EXPECT_FALSE(a.convert);
      continue;
    }
    EXPECT_EQ(a.convert, c.convert);
    EXPECT_EQ(a.input, c.input);
    EXPECT_EQ(a.phases, c.phases);
    EXPECT_EQ(a.default_input, c.default_input);
    EXPECT_EQ(a.patt_stupid, c.patt_stupid);
    EXPECT_EQ(a.two_patt, c.two_patt);
    // Comparing floats exactly holds here because the limits in the table, such as 15 from 1.5e1
    // and 2.5, are exactly representable.
    EXPECT_EQ(a.res_low, c.res_low);
    EXPECT_EQ(a.res_high, c.res_high);
    // The file to convert is the last word as typed, keeping its case, as with crystal.Mtz.
    if (c.convert) {
      EXPECT_EQ(a.convert_file, c.words.back());
    }
  }
}

// print_usage writes the name it is given into both lines of the usage text on standard output.
TEST(Arguments, UsageTextNamesTheProgramTwice) {
  testing::internal::CaptureStdout();
  print_usage("./tavelin");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Usage : ./tavelin [[Patterson]  | [2]] <ASCII file>   ,or\n"
            "        ./tavelin [low res] [high res]  <mtz file>\n");
}

// --answers and the name after it may come before, between or after the other words, and the rest
// are read as if it were absent. A missing, repeated or empty name gives the usage text.
TEST(Arguments, AnswersNameTheSignsFileAnywhere) {
  const struct {
    std::vector<const char *> words;
    bool usage;
    std::string input, phases, answers;
  } cases[] = {
      {{"--answers", "truth.signs", "data.in"}, false, "data.in", "", "truth.signs"},
      {{"data.in", "--answers", "truth.signs"}, false, "data.in", "", "truth.signs"},
      {{"P", "data.in", "--answers", "t", "phased.out_1"}, false, "data.in", "phased.out_1", "t"},
      {{"--answers", "t", "2.0", "crystal.mtz"}, false, "from_mtz.in", "", "t"},
      {{"data.in"}, false, "data.in", "", ""},
      {{"data.in", "--answers"}, true, "", "", ""},                      // no file after it
      {{"--answers", "a", "--answers", "b", "data.in"}, true, "", "", ""},  // twice
      {{"--answers", "", "data.in"}, true, "", "", ""},                 // an empty name
  };
  for (const auto &c : cases) {
    const Arguments a = parse(c.words);
    // There is no SCOPED_TRACE here, so the word count on failure helps tell which row failed.
    EXPECT_EQ(a.usage, c.usage) << c.words.size();
    if (c.usage) continue;
    EXPECT_EQ(a.input, c.input);
    EXPECT_EQ(a.phases, c.phases);
    EXPECT_EQ(a.answers, c.answers);
  }
}
