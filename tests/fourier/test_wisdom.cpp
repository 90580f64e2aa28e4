// The wisdom file around each plan: created, reused, refused, rewritten, set aside, without HOME, unwritable;
// the plan learnt in the background; the messages.
#include <gtest/gtest.h>         // for TEST_F, EXPECT_*, CaptureStdout
#include <cstdio>                // for FILE, fopen, fclose
#include <cstdlib>               // for setenv, unsetenv, getenv
#include <signal.h>              // for signal, SIGXFSZ
#include <sys/resource.h>        // for setrlimit, RLIMIT_FSIZE
#include <sys/wait.h>            // for waitpid
#include <filesystem>            // for exists, current_path
#include <string>                // for std::string
#include <vector>                // for std::vector
#include <srfftw.h>              // for fftw_import_wisdom_from_file, fftw_forget_wisdom
#include "core/state.h"          // for max_h, max_k, grid_x, grid_y
#include "fourier/grid.h"        // for plan_fft, plan_being_learnt, wait_for_plan
#include "fourier/tensor.h"      // for free_f3tensor
#include "support/fresh_state.h" // for fresh_headless_state
#include "support/run.h"         // for make_temp_dir, read_file, write_file, files_in

namespace fs = std::filesystem;

class Wisdom : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_headless_state();
    max_h = max_k = 10;  // grid 64 x 64
    home = make_temp_dir("wisdom-home");
    setenv("HOME", home.c_str(), 1);
    // The library learns the shared wisdom in memory, so the empty homes below plan at once;
    // what the program does with its own file is unchanged by that.
    const std::string shared = std::string(TAVELIN_TEST_HOME) + "/.FFTW_wisdom";
    if (FILE *in = std::fopen(shared.c_str(), "r")) {
      fftw_import_wisdom_from_file(in);
      std::fclose(in);
    }
  }

  void TearDown() override {
    release_arrays();
    if (pinv) rfftwnd_destroy_plan(pinv);
    pinv = nullptr;
  }

  // As a grid change does before it plans again.
  static void release_arrays() {
    if (Fobs_1) free_f3tensor(Fobs_1, 1, 1, 1, grid_y, 1, grid_x + 2);
    if (Synth) free_f3tensor(Synth, 1, 1, 1, 2 * grid_y, 1, 2 * grid_x);
    Fobs_1 = Synth = nullptr;
  }

  // Standard output of one plan_fft.
  static std::string plan_output() {
    release_arrays();
    ::testing::internal::CaptureStdout();
    plan_fft();
    return ::testing::internal::GetCapturedStdout();
  }

  // The two lines shown in the message area (which echoes them to standard output) come first;
  // everything after them is written to standard output only.
  static void expect_output(const std::string &out, const std::string &stdout_only) {
    EXPECT_EQ(out, "Grid for FFT will be 64 64 along h and k.\nFFTW is learning how to do FFTs ...\n" + stdout_only);
    EXPECT_STREQ(text[TEXT_ROWS - 1], "FFTW is learning how to do FFTs ...");
    EXPECT_STREQ(text[TEXT_ROWS - 2], "Grid for FFT will be 64 64 along h and k.");
  }

  static bool holds_wisdom(const std::string &path) { return read_file(path).rfind("(FFTW-2.1.5 ", 0) == 0; }

  std::string home;
};

const std::string PLANNED = "FFTW is learning how to do FFTs ...\tdone.\nSaving FFTW's wisdom file ...\t\tdone.\n";

TEST_F(Wisdom, CreatedWhenMissing) {
  const std::string out = plan_output();
  expect_output(out, "FFTW's wisdom file not present. It will be created.\n" + PLANNED);
  EXPECT_TRUE(holds_wisdom(home + "/.FFTW_wisdom"));
}

TEST_F(Wisdom, ReusedWhenPresent) {
  plan_output();
  const std::string first = read_file(home + "/.FFTW_wisdom");
  const std::string out = plan_output();
  expect_output(out, PLANNED);
  EXPECT_EQ(read_file(home + "/.FFTW_wisdom"), first);
}

TEST_F(Wisdom, GarbageIsRefusedAndOverwritten) {
  write_file(home + "/.FFTW_wisdom", "this is no wisdom");
  const std::string out = plan_output();
  expect_output(out, "FFTW failed to read the wisdom file (" + home + "/.FFTW_wisdom). Continue without wisdom.\n" +
                         PLANNED);
  EXPECT_TRUE(holds_wisdom(home + "/.FFTW_wisdom"));
}

TEST_F(Wisdom, LongHomeIsKeptWhole) {
  std::string deep = home;
  while (deep.size() < 600) deep += "/a_rather_long_directory_name";
  fs::create_directories(deep);
  setenv("HOME", deep.c_str(), 1);
  const std::string out = plan_output();
  expect_output(out, "FFTW's wisdom file not present. It will be created.\n" + PLANNED);
  EXPECT_TRUE(holds_wisdom(deep + "/.FFTW_wisdom"));
}

TEST_F(Wisdom, WithoutHomeInTheWorkingDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(home);
  unsetenv("HOME");
  const std::string out = plan_output();
  const std::string again = plan_output();
  fs::current_path(before);
  const std::string missing = "HOME symbol missing : Will write FFTW's wisdom file in the current directory.\n";
  expect_output(out, missing + "FFTW's wisdom file not present. It will be created.\n" + PLANNED);
  expect_output(again, missing + PLANNED);
  EXPECT_TRUE(holds_wisdom(home + "/.FFTW_wisdom"));
}

// An empty or relative HOME names no home: the wisdom goes where it goes without HOME, not to the root
// ("/.FFTW_wisdom") or into a directory named after HOME.
TEST_F(Wisdom, EmptyOrRelativeHomeCountsAsNone) {
  const fs::path before = fs::current_path();
  for (const char *value : {"", "relative/home"}) {
    SCOPED_TRACE(value);
    const std::string dir = make_temp_dir("wisdom-cwd");
    fs::create_directories(dir + "/relative/home");
    fs::current_path(dir);
    setenv("HOME", value, 1);
    const std::string out = plan_output();
    fs::current_path(before);
    expect_output(out, "HOME is empty or relative : Will write FFTW's wisdom file in the current directory.\n"
                       "FFTW's wisdom file not present. It will be created.\n" + PLANNED);
    EXPECT_TRUE(holds_wisdom(dir + "/.FFTW_wisdom"));
    EXPECT_FALSE(fs::exists(dir + "/relative/home/.FFTW_wisdom"));
  }
}

TEST_F(Wisdom, UnwritablePathIsReportedAndPlanningGoesOn) {
  setenv("HOME", (home + "/no/such/dir").c_str(), 1);
  const std::string out = plan_output();
  expect_output(out,
                "FFTW's wisdom file not present. It will be created.\n"
                "FFTW is learning how to do FFTs ...\tdone.\n"
                "Saving FFTW's wisdom file ...Can not write FFTW's wisdom file (" + home +
                    "/no/such/dir/.FFTW_wisdom: No such file or directory). Continue ...\n");
  EXPECT_NE(pinv, nullptr);
}

// Standard output while the background plan is finished.
std::string finish_output() {
  ::testing::internal::CaptureStdout();
  wait_for_plan();
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(Wisdom, GridWithoutWisdomIsLearntInTheBackground) {
  max_h = 20;  // grid 120 x 64: the shared wisdom knows no real transform of 120
  const std::string out = plan_output();
  EXPECT_EQ(out, "Grid for FFT will be 120 64 along h and k.\nFFTW is learning how to do FFTs ...\n"
                 "FFTW's wisdom file not present. It will be created.\n");
  ASSERT_NE(pinv, nullptr);  // the estimated plan, for the maps until the measured one is ready
  EXPECT_TRUE(plan_being_learnt());
  EXPECT_FALSE(fs::exists(home + "/.FFTW_wisdom"));
  EXPECT_EQ(finish_output(), PLANNED);
  EXPECT_FALSE(plan_being_learnt());
  ASSERT_TRUE(holds_wisdom(home + "/.FFTW_wisdom"));
  EXPECT_NE(read_file(home + "/.FFTW_wisdom").find("(120 "), std::string::npos);
  // Learnt once, the grid is planned at once from then on.
  const std::string again = plan_output();
  EXPECT_EQ(again, "Grid for FFT will be 120 64 along h and k.\nFFTW is learning how to do FFTs ...\n" + PLANNED);
}

TEST_F(Wisdom, GridChangeWhileLearningAbandonsIt) {
  max_h = 23;  // grid 140 x 64, which no other test learns
  plan_output();
  ASSERT_TRUE(plan_being_learnt());
  max_h = 10;  // back to 64 x 64, which the wisdom knows
  expect_output(plan_output(), "FFTW's wisdom file not present. It will be created.\n" + PLANNED);
  EXPECT_FALSE(plan_being_learnt());
  EXPECT_EQ(finish_output(), "");
  // Both children are gone, none left as a zombie.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(read_file(home + "/.FFTW_wisdom").find("(140 "), std::string::npos);
}

TEST_F(Wisdom, WisdomThatMakesThePlannerFailIsSetAside) {
  plan_output();
  // Every entry marked for a kind of recursion its flags do not allow: FFTW 2 ends the process
  // that takes it in with "bug in planner (conflicting plan options)".
  std::string altered = read_file(home + "/.FFTW_wisdom");
  for (size_t at = altered.find(" 0)"); at != std::string::npos; at = altered.find(" 0)", at)) altered[++at] = '1';
  write_file(home + "/.FFTW_wisdom", altered);
  fftw_forget_wisdom();
  const std::string out = plan_output();
  expect_output(out, "FFTW's wisdom file makes the planner fail: set aside as " + home +
                         "/.FFTW_wisdom.bad. Continue without wisdom.\n");
  EXPECT_NE(pinv, nullptr);
  EXPECT_EQ(read_file(home + "/.FFTW_wisdom.bad"), altered);
  EXPECT_EQ(finish_output(), PLANNED);  // learnt afresh
  EXPECT_TRUE(holds_wisdom(home + "/.FFTW_wisdom"));
}

TEST_F(Wisdom, WriteErrorIsReportedAndTheEarlierFileKept) {
  plan_output();
  const std::string earlier = read_file(home + "/.FFTW_wisdom");
  ASSERT_GT(earlier.size(), 512u);
  // Files may grow to 512 bytes only (the captured output stays below that), as on a full disk.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{}, small{};
  getrlimit(RLIMIT_FSIZE, &limit);
  small = limit;
  small.rlim_cur = 512;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string out = plan_output();
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_DFL);
  expect_output(out, "FFTW is learning how to do FFTs ...\tdone.\nSaving FFTW's wisdom file ...Can not write FFTW's "
                     "wisdom file (" + home + "/.FFTW_wisdom: File too large). Continue ...\n");
  EXPECT_EQ(read_file(home + "/.FFTW_wisdom"), earlier);
  // Nothing but the wisdom file: the partial one is gone.
  EXPECT_EQ(files_in(home), std::vector<std::string>{".FFTW_wisdom"});
}

// Wisdom for the grid planned under other flags (here FFTW_THREADSAFE, by the library itself) does not
// serve this plan: the map must not wait for a full measurement, so the estimated plan comes at once and
// the measured one is learnt in the background.
TEST_F(Wisdom, WisdomUnderOtherFlagsDoesNotCoverTheGrid) {
  max_h = 20;  // grid 120 x 64: the shared wisdom knows no real transform of 120
  fftw_forget_wisdom();
  rfftwnd_plan foreign = rfftw3d_create_plan(1, 64, 120, FFTW_COMPLEX_TO_REAL,
                                             FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM | FFTW_THREADSAFE);
  rfftwnd_destroy_plan(foreign);
  FILE *out = std::fopen((home + "/.FFTW_wisdom").c_str(), "w");
  ASSERT_NE(out, nullptr);
  fftw_export_wisdom_to_file(out);
  std::fclose(out);
  fftw_forget_wisdom();
  const std::string foreign_text = read_file(home + "/.FFTW_wisdom");
  ASSERT_NE(foreign_text.find("(120 "), std::string::npos);

  const std::string out_text = plan_output();
  EXPECT_EQ(out_text, "Grid for FFT will be 120 64 along h and k.\nFFTW is learning how to do FFTs ...\n");
  ASSERT_NE(pinv, nullptr);
  EXPECT_TRUE(plan_being_learnt());
}

