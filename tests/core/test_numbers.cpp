// The one reader of numbers: the whole word or nothing, within the caller's bounds.
#include <gtest/gtest.h>
#include <cfloat>          // for DBL_MAX
#include <climits>         // for LONG_MAX
#include <cmath>           // for INFINITY
#include <string>          // for std::string
#include "core/numbers.h"  // for read_number, read_finite, read_whole_number, read_integer, LEAST_POSITIVE

// read_number succeeds only when strtod takes the whole word and the value lies in [low, high],
// both ends included. Leading blanks pass; any character after the number fails, even a NUL inside
// the std::string. nan fails even with infinite bounds. LEAST_POSITIVE as the lower bound refuses
// 0 but admits 5e-324.
TEST(Numbers, AWholeWordWithinItsBounds) {
  const struct Case {
    const char *label;
    std::string word;
    double low, high;
    bool read;
    double value;
  } cases[] = {
      {"a plain number", "12.5", -DBL_MAX, DBL_MAX, true, 12.5},
      {"an exponent", "-2e3", -DBL_MAX, DBL_MAX, true, -2000.0},
      {"blanks before it, as strtod skips them", " 7", -DBL_MAX, DBL_MAX, true, 7.0},
      {"empty", "", -DBL_MAX, DBL_MAX, false, 0},
      {"text after the number", "8,72", -DBL_MAX, DBL_MAX, false, 0},
      {"a blank after the number", "3 ", -DBL_MAX, DBL_MAX, false, 0},
      {"a NUL byte after the number",
       std::string("5\0"
                   "1",
                   3),
       -DBL_MAX, DBL_MAX, false, 0},
      {"no number", "abc", -DBL_MAX, DBL_MAX, false, 0},
      {"infinity beyond finite bounds", "inf", -DBL_MAX, DBL_MAX, false, 0},
      {"infinity within infinite bounds", "inf", -INFINITY, INFINITY, true, INFINITY},
      {"nan within no bounds", "nan", -INFINITY, INFINITY, false, 0},
      {"above 1e308", "1e400", -DBL_MAX, DBL_MAX, false, 0},
      {"zero is not positive", "0", LEAST_POSITIVE, DBL_MAX, false, 0},
      {"the least positive number", "5e-324", LEAST_POSITIVE, DBL_MAX, true, 5e-324},
      {"on the upper bound", "10", 0, 10, true, 10.0},
      {"past the upper bound", "10.001", 0, 10, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    double value = 0;
    // The value is compared only on success; what a failed read leaves in it is not checked.
    EXPECT_EQ(read_number(c.word, c.low, c.high, &value), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
  double value = 0;
  // The overload without bounds accepts whatever strtod reads, nan included. read_finite refuses
  // infinities. The float form reads 0.1 as 0.1f.
  EXPECT_TRUE(read_number("nan", &value)) << "unbounded, any number strtod reads";
  EXPECT_FALSE(read_finite("-inf", &value));
  float f = 0;
  EXPECT_TRUE(read_number("0.1", &f));
  EXPECT_EQ(f, 0.1f);
}

// read_whole_number takes any number whose value is whole, so 3.0 and 1e2 pass, while read_integer
// takes only digits with an optional sign. Both refuse values past -100..100 and text after the
// number.
TEST(Numbers, WholeNumbersAndIntegers) {
  const struct Case {
    const char *label;
    const char *word;
    bool whole, integer;  // read_whole_number and read_integer, both within -100..100
    long value;
  } cases[] = {
      {"a plain integer", "42", true, true, 42},
      {"a sign", "-7", true, true, -7},
      {"a point", "3.0", true, false, 3},
      {"an exponent", "1e2", true, false, 100},
      {"a fraction", "2.5", false, false, 0},
      {"beyond the bounds", "101", false, false, 0},
      {"beyond a long", "99999999999999999999", false, false, 0},
      {"text after it", "4x", false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    long whole = 0, integer = 0;
    EXPECT_EQ(read_whole_number(c.word, -100, 100, &whole), c.whole);
    if (c.whole) {
      EXPECT_EQ(whole, c.value);
    }
    EXPECT_EQ(read_integer(c.word, -100, 100, &integer), c.integer);
    if (c.integer) {
      EXPECT_EQ(integer, c.value);
    }
  }
  // With the bounds of a long, a 20-digit word is accepted and read as LONG_MAX, the value strtol
  // saturates to.
  long saturated = 0;
  EXPECT_TRUE(read_integer("99999999999999999999", LONG_MIN, LONG_MAX, &saturated));
  EXPECT_EQ(saturated, LONG_MAX) << "strtol's reading of a number beyond a long";
}
