// The signs file: h k s lines with comments, read into signs with their lines, and what is refused.
#include <gtest/gtest.h>
#include <string>              // for std::string
#include <vector>              // for std::vector
#include "core/signs_file.h"   // for parse_signs, read_signs_file, TrueSign, SignsHeader
#include "support/run.h"       // for make_temp_dir, write_file, source_path

TEST(SignsFile, LinesGiveSignsAndCommentsAreSkipped) {
  const std::string text =
      "# true signs for p2.in\n"
      "# F000 54.00\n"
      "\n"
      "0 1 -1\r\n"           // a line ending of another system
      "   2\t-4   +1\n"      // any blanks between the words
      "  # an indented comment\n"
      "100000 -100000 1";    // the largest indices, and no line feed at the end
  std::vector<TrueSign> signs;
  int line = -1;
  std::string why;
  ASSERT_TRUE(parse_signs(text.data(), text.size(), &signs, &line, &why)) << why;
  ASSERT_EQ(signs.size(), 3u);
  const TrueSign expected[] = {{0, 1, -1, 4}, {2, -4, 1, 5}, {100000, -100000, 1, 7}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(signs[i].h, expected[i].h);
    EXPECT_EQ(signs[i].k, expected[i].k);
    EXPECT_EQ(signs[i].sign, expected[i].sign);
    EXPECT_EQ(signs[i].line, expected[i].line);
  }
}

TEST(SignsFile, ABadLineIsNamed) {
  const char *const not_a_sign = "not h k and a sign +1 or -1";
  const struct {
    std::string text;
    int line;
    std::string why;
  } cases[] = {
      {"1 2 0\n", 1, not_a_sign},                     // a sign of 0
      {"# c\n1 2 -2\n", 2, not_a_sign},                // a sign of 2
      {"1 2\n", 1, not_a_sign},                        // a word short
      {"1 2 1 5\n", 1, not_a_sign},                    // a word over
      {"1.5 2 1\n", 1, not_a_sign},                    // an index that is not whole
      {"1 100001 1\n", 1, not_a_sign},                 // beyond the largest index
      {"99999999999999999999 1 1\n", 1, not_a_sign},  // beyond any integer
      {"1 x 1\n", 1, not_a_sign},
      {std::string("1 2 1\n3 4\0 1\n", 12), 2, not_a_sign},  // a NUL byte in a word
  };
  for (const auto &c : cases) {
    std::vector<TrueSign> signs;
    int line = 0;
    std::string why;
    EXPECT_FALSE(parse_signs(c.text.data(), c.text.size(), &signs, &line, &why)) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(SignsFile, NoMoreSignsThanTheTableHolds) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += std::to_string(i) + " 1 1\n";
  std::vector<TrueSign> signs;
  int line = 0;
  std::string why;
  EXPECT_TRUE(parse_signs(text.data(), text.size(), &signs, &line, &why));
  text += "# a comment is not a sign\n4000 1 1\n";
  EXPECT_FALSE(parse_signs(text.data(), text.size(), &signs, &line, &why));
  EXPECT_EQ(line, 4002);
  EXPECT_EQ(why, "more than 4000 signs");
}

TEST(SignsFile, ReadFromAFileOrWhyNot) {
  std::vector<TrueSign> signs;
  int line = 0;
  std::string why;
  // The bundled example: 113 reflections, the first 0 1 (-) on line 7, after the six comment lines.
  ASSERT_TRUE(read_signs_file(source_path("examples/p2.signs").c_str(), &signs, &line, &why)) << why;
  ASSERT_EQ(signs.size(), 113u);
  EXPECT_EQ(signs[0].line, 7);
  EXPECT_EQ(signs[0].sign, -1);

  const std::string dir = make_temp_dir("signs");
  write_file(dir + "/big.signs", std::string((1u << 20) + 1, '#'));
  write_file(dir + "/bad.signs", "# fine\n1 1 +\n");
  const struct {
    std::string name;
    int line;
    std::string why;
  } cases[] = {{dir + "/missing.signs", 0, "no such file"},
               {dir, 0, "a directory, not a file"},
               {dir + "/big.signs", 0, "larger than 1 MB"},
               {dir + "/bad.signs", 2, "not h k and a sign +1 or -1"}};
  for (const auto &c : cases) {
    EXPECT_FALSE(read_signs_file(c.name.c_str(), &signs, &line, &why)) << c.name;
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(why, c.why) << c.name;
  }
}

// The head names the data the signs were made for, in each of the forms the programs that write signs files
// use; a head after the first sign, a name that only looks like a group, or a cell that is no cell name nothing.
TEST(SignsFile, TheHeadNamesThePlaneGroupAndTheCell) {
  const struct {
    const char *text;
    int line, plane_group;
    bool has_cell;
    double a, b, gamma;
  } cases[] = {
      {"# true signs for p2.in: plane group 2, cell 7.6 9.1 108, B 2, d_min 0.95\n0 1 -1\n", 1, 2, true, 7.6, 9.1, 108},
      {"# true signs for f.in: zone hk0 of f.cif in P b n m, plane group 8 (pgg), cell 4.756 10.207 90.000, d_min 1\n",
       1, 8, true, 4.756, 10.207, 90},
      {"# true signs for p2_g64.in: p2, cell 10 12.5 105, 6 atoms\n", 1, 2, true, 10, 12.5, 105},
      {"# made by hand\n# true signs for p4g: p6m; cell 8 8 120\n1 0 1\n", 2, 17, true, 8, 8, 120},
      {"# true signs for p2: six reflections\n", 1, 0, false, 0, 0, 0},     // the data's name is no group
      {"# true signs for a.in: pgg.cif, cell 1 2\n", 1, 0, false, 0, 0, 0},  // three numbers make a cell
      {"# true signs for a.in: plane group 18, cell 0 2 90\n", 1, 0, false, 0, 0, 0},
      {"0 1 1\n# true signs for a.in: plane group 2, cell 7 8 90\n", 0, 0, false, 0, 0, 0},
      {"# F000 54.00\n0 1 1\n", 0, 0, false, 0, 0, 0},
  };
  for (const auto &c : cases) {
    const std::string text = c.text;
    std::vector<TrueSign> signs;
    int line = 0;
    std::string why;
    SignsHeader head;
    ASSERT_TRUE(parse_signs(text.data(), text.size(), &signs, &line, &why, &head)) << text << why;
    EXPECT_EQ(head.line, c.line) << text;
    EXPECT_EQ(head.plane_group, c.plane_group) << text;
    EXPECT_EQ(head.has_cell, c.has_cell) << text;
    EXPECT_DOUBLE_EQ(head.a, c.a) << text;
    EXPECT_DOUBLE_EQ(head.b, c.b) << text;
    EXPECT_DOUBLE_EQ(head.gamma, c.gamma) << text;
  }
}
