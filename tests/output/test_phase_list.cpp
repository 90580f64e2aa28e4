// Reading a phase list back: the forms accepted (as written, by hand, with other line ends) and where
// a refusal points.
#include <gtest/gtest.h>
#include <string>                // for std::string
#include "output/phase_list.h"   // for parse_phase_list, PhaseList

namespace {

PhaseList list;  // large: kept off the stack

bool parse(const std::string &text, int *bad_line, std::string *why) {
  char reason[PHASE_WHY_SIZE];
  const bool ok = parse_phase_list(text.data(), text.size(), &list, bad_line, reason);
  *why = reason;
  return ok;
}

}  // namespace

TEST(PhaseList, AcceptedFormsGiveSignsAndTheRoundingOfTheirDecimals) {
  int bad = -1;
  std::string why;
  // Two lines as the writer's format puts them (its documented example line first), then a hand-made
  // line with one decimal, a blank line, CRLF ends and no newline at the end.
  ASSERT_TRUE(parse("    3    -2         123.457      4.50    180.00\n"
                    "    1     0          50.000      2.00      0.00\n"
                    "\n"
                    "2 5 77.7 1.25 -0\r\n"
                    "-4 +1 .5 0 180",
                    &bad, &why))
      << why;
  ASSERT_EQ(list.count, 4);
  const PhaseEntry &a = list.entries[0], &b = list.entries[2], &c = list.entries[3];
  EXPECT_EQ(a.h, 3);
  EXPECT_EQ(a.k, -2);
  EXPECT_DOUBLE_EQ(a.F, 123.457);
  EXPECT_DOUBLE_EQ(a.tolerance, 0.0005);  // three decimals
  EXPECT_EQ(a.sign, -1);
  EXPECT_EQ(list.entries[1].sign, +1);
  EXPECT_EQ(b.line, 4);  // blank lines count as lines
  EXPECT_DOUBLE_EQ(b.tolerance, 0.05);
  EXPECT_EQ(b.sign, +1);
  EXPECT_EQ(c.h, -4);
  EXPECT_EQ(c.k, 1);
  EXPECT_DOUBLE_EQ(c.F, 0.5);
  EXPECT_EQ(c.sign, -1);
  EXPECT_TRUE(parse("", &bad, &why));  // no signed reflection: an empty list (the file reader refuses it)
  EXPECT_EQ(list.count, 0);
}

// Another program may round its phases: within 0.01 degrees of 0 or 180 a phase is that sign, beyond
// it the phase is named as written.
TEST(PhaseList, PhasesWithinAHundredthOfADegree) {
  const struct {
    const char *phase;
    int sign;  // 0: refused
  } cases[] = {
      {"179.9999", -1}, {"180.01", -1}, {"179.99", -1}, {"0.01", +1},
      {"-0.01", +1},    {"179.989", 0}, {"180.011", 0}, {"0.0101", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phase);
    int bad = -1;
    std::string why;
    const bool ok = parse(std::string("1 0 5.0 1 ") + c.phase + "\n", &bad, &why);
    EXPECT_EQ(ok, c.sign != 0);
    if (c.sign != 0)
      EXPECT_EQ(list.entries[0].sign, c.sign);
    else
      EXPECT_EQ(why, std::string("phase ") + c.phase + " is neither 0 nor 180.");
  }
}

TEST(PhaseList, RefusalsNameTheLine) {
  const struct {
    std::string text;
    int line;
    std::string why;
  } cases[] = {
      {"1 0 5.0 1 0\n1 0 5.0 1 0 7\n", 2, "more than 5 numbers (h k |F| sigF phase)."},
      {"1 0 5.0 1 360\n", 1, "phase 360 is neither 0 nor 180."},
      {"1 0 -5.0 1 0\n", 1, "|F| is negative."},
      {"1 0 5e1 1 0\n", 1, "|F|, sigF and phase must be decimal numbers."},
      {"1 0 nan 1 0\n", 1, "|F|, sigF and phase must be decimal numbers."},
      {"100001 0 5.0 1 0\n", 1, "the indices must be whole numbers up to 100000."},
      {"1 0 5.0 1 0\n\n1 0\t5.0 1 0\x01\n", 3, "not a text file (byte 0x01)."},
      {"1 0 5.0 1 0\n" + std::string(201, ' ') + "\n", 2, "line longer than 200 characters."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    int bad = -1;
    std::string why;
    EXPECT_FALSE(parse(c.text, &bad, &why));
    EXPECT_EQ(bad, c.line);
    EXPECT_EQ(why, c.why);
  }
  // One line more than a table holds.
  std::string full;
  for (int i = 0; i <= MAX_REFL; ++i) full += "1 0 5.0 1 0\n";
  int bad = -1;
  std::string why;
  EXPECT_FALSE(parse(full, &bad, &why));
  EXPECT_EQ(bad, MAX_REFL + 1);
  EXPECT_EQ(why, "more than 4000 reflections.");
}
