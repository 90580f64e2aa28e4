// Presses a prompt does not want, by the hundred, never hide the one it waits for: on p2_g64.in, A pressed
// in an examination and the wheel turned at the choice of a run, then SPACE or ESC.
#include <gtest/gtest.h>
#include <string>                    // for std::string
#include <vector>                    // for std::vector
#include "test_interact_helpers.h"   // for Layout, run_scripted, after_startup, find_line

namespace {

using Lines = std::vector<std::string>;

std::string times(int n, const std::string &command) {
  std::string out;
  for (int i = 0; i < n; ++i) out += command;
  return out;
}

}  // namespace

TEST(PromptPresses, UnwantedPressesNeverHideTheWantedOne) {
  const Layout p2("p2_g64.in");
  const int a = p2.find(0, 2), b = p2.find(2, 1), c = p2.find(2, 3);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  const std::string choose = "key SPACEKEY\n" + p2.click("MIDDLEMOUSE", a) + p2.click("MIDDLEMOUSE", b) + "key SPACEKEY\n";
  const std::string wheel = "click WHEELUP 900 500\n";
  // Afterwards a click signs as ever: the program is back in its loop.
  const std::string after = p2.click("LEFTMOUSE", c);
  const std::string signed_c = p2.click_message(c, "(+)");
  const char *const examining = "Press G(ood),B(ad),SPACE(cont),ESC(exit),F1-F12";
  const struct {
    const char *label;
    std::string script;
  } cases[] = {
      {"A at the examination, then ESC", choose + "key SPACEKEY\n" + times(100, "key AKEY\n") + "key ESCKEY\n" + after},
      {"the wheel at the examination, then ESC", choose + "key SPACEKEY\n" + times(100, wheel) + "key ESCKEY\n" + after},
      {"the wheel at the choice of a run, then SPACE and ESC",
       choose + times(100, wheel) + "key SPACEKEY\nkey ESCKEY\n" + after},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.label);
    const RunResult r = run_scripted("p2_g64.in", t.script);
    const Lines got = after_startup(r);
    const int examined = find_line(got, examining);
    ASSERT_GE(examined, 0) << r.out;
    const int left = find_line(got, "Exit permutation mode.", examined);
    ASSERT_GE(left, 0) << r.out;
    EXPECT_GE(find_line(got, signed_c, left), 0) << r.out;
  }
}
