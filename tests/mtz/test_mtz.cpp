// MTZ import: zone conversion, resolution limits, the zone question and every refused file.
#include <gtest/gtest.h>
#include "core/state.h"    // for init_state
#include "import/mmcif.h"  // for convert_mmcif
#include "mtz/mtz.h"       // for do_mtz, convert_mtz
#include "support/run.h"   // for make_temp_dir, read_file, write_file
#include <chrono>          // for steady_clock
#include <csignal>         // for SIGALRM
#include <cstdio>          // for popen, fputs, fflush
#include <cstdlib>         // for setenv, unsetenv, getenv
#include <fcntl.h>         // for open
#include <filesystem>      // for resize_file, create_directories, exists
#include <ostream>         // for std::ostream, in PrintTo
#include <sstream>         // for std::istringstream
#include <string>          // for std::string
#include <sys/stat.h>      // for mkfifo
#include <sys/wait.h>      // for waitpid
#include <unistd.h>        // for fork, dup2, chdir, alarm
#include <utility>         // for std::pair
#include <vector>          // for std::vector

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;  // value "" unsets

// Writes an MTZ file with the fixture tool; rows are reflection lines, "nan" for a missing value;
// columns is their number (H K L F SIGF X6 ...) or the list LABEL:TYPE,... of those after H K L.
void make_fixture(const std::string &path, int spacegroup, const std::string &cell, const std::string &rows,
                  const std::string &columns = "5") {
  const std::string command = std::string(TAVELIN_MTZ_FIXTURE) + " '" + path + "' " +
                              std::to_string(spacegroup) + " " + cell + " " + columns + " >/dev/null";
  FILE *tool = popen(command.c_str(), "w");
  ASSERT_NE(tool, nullptr);
  std::fputs(rows.c_str(), tool);
  ASSERT_EQ(pclose(tool), 0) << command;
}

struct Conversion {
  int status = -1;        // exit status; 128 + signal when killed
  std::string out;        // standard output, the library's lines included
  bool written = false;   // "from_mtz.in" exists
  std::string ascii;      // its content
};

// Runs do_mtz(name) in a child process inside dir, with answer on standard input. A child that
// hangs is killed after 20 s. On return the child prints the SYMOP it leaves behind.
Conversion convert(const std::string &dir, const std::string &name, const std::string &answer = "",
                   float low = 1.0e10f, float high = 0.0f, const Env &env = {}) {
  write_file(dir + "/answer.txt", answer);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    for (const auto &kv : env) {
      if (kv.second.empty()) unsetenv(kv.first.c_str());
      else setenv(kv.first.c_str(), kv.second.c_str(), 1);
    }
    const int in = open("answer.txt", O_RDONLY);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    alarm(20);
    init_state();
    do_mtz(name.c_str(), {low, high});
    std::printf("SYMOP=%s\n", std::getenv("SYMOP") ? std::getenv("SYMOP") : "(unset)");
    std::fflush(stdout);
    _exit(0);
  }
  Conversion c;
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  c.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  c.out = read_file(dir + "/stdout.txt");
  c.written = fs::exists(dir + "/from_mtz.in");
  c.ascii = read_file(dir + "/from_mtz.in");
  return c;
}

const char *const START = "\n\n\n\nMTZ file defined on input. Attempting to interpret as such ...\n\n";

}  // namespace

// --- Conversion of each zone ---

struct ZoneCase {
  const char *label;
  int spacegroup;
  const char *cell;
  const char *rows;
  const char *answer;       // "" when no question may be asked
  const char *description;  // must appear on standard output
  const char *ascii;        // the whole of "from_mtz.in"
};
void PrintTo(const ZoneCase &c, std::ostream *os) { *os << c.label; }

class ZoneConversion : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneConversion, WritesTheProjectedCellAndTheZoneReflections) {
  const ZoneCase &z = GetParam();
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", z.spacegroup, z.cell, z.rows);
  const Conversion c = convert(dir, "crystal.mtz", z.answer);
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.out.rfind(START, 0), 0u) << c.out;
  EXPECT_NE(c.out.find(z.description), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("Select a zone (1-3) : ") != std::string::npos, z.answer[0] != '\0') << c.out;
  EXPECT_EQ(c.ascii, z.ascii);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneConversion,
    ::testing::Values(
        // k = 0 only; a missing F and a missing sigma are skipped. Each reflection is written once, as the
        // one of itself and its Friedel mate with the greater h (then k): -3 -4 as 3 4.
        ZoneCase{"P21", 4, "40 50 60 90 105 90",
                 "1 0 2 10 1\n2 1 3 20 2\n-3 0 -4 30.5 3.25\n4 0 1 nan 1\n5 0 1 7 nan\n", "",
                 "Centric zone h0l. Projection along [010], symmetry p2, with a'=a, b'=c and origin at 0,y,0\n",
                 "CELL 40.000000 60.000000 105.000000\nSYMMETRY 2\n"
                 "   1   2       10.000      1.000\n   3   4       30.500      3.250\n"},
        // beta below 90: the obtuse cell with a reversed, so h changes sign (the obtuse setting of
        // the same lattice has beta' = 180 - beta and h' = -h).
        ZoneCase{"P21_acute_beta", 4, "40 50 60 90 80 90", "1 0 2 10 1\n-3 0 4 30 3\n", "",
                 "The cell angle beta = 80.000 is below 90: taking the equivalent cell with beta = 100.000 and h "
                 "reversed.\n",
                 "CELL 40.000000 60.000000 100.000000\nSYMMETRY 2\n"
                 "   1  -2       10.000      1.000\n   3   4       30.000      3.000\n"},
        ZoneCase{"C2_acute_beta", 5, "60 50 40 90 75 90", "4 0 6 10 1\n", "",
                 "The cell angle beta = 75.000 is below 90: taking the equivalent cell with beta = 105.000 and h "
                 "reversed.\n",
                 "CELL 30.000000 40.000000 105.000000\nSYMMETRY 2\n   2  -6       10.000      1.000\n"},
        ZoneCase{"P2", 3, "40 50 60 90 95 90", "0 0 7 12 1\n", "",
                 "Centric zone h0l. Projection along [010], symmetry p2, with a'=a, b'=c and origin at 0,y,0\n",
                 "CELL 40.000000 60.000000 95.000000\nSYMMETRY 2\n   0   7       12.000      1.000\n"},
        // h' = h/2: 4 -> 2, -6 -> -3 (written as its mate 3 -1); an odd h is absent in C2 (h + k odd) and
        // left out, where it was once rounded onto another reflection (3 0 2 written as 2 2).
        ZoneCase{"C2", 5, "60 50 40 90 100 90", "4 0 6 10 1\n-6 0 1 11 1\n3 0 2 12 1\n-3 0 2 13 1\n2 2 0 14 1\n", "",
                 "Centric zone h0l. Projection along [010], symmetry p2, with a'=a/2, b'=c and origin at 0,y,0\n",
                 "CELL 30.000000 40.000000 100.000000\nSYMMETRY 2\n"
                 "   2   6       10.000      1.000\n   3  -1       11.000      1.000\n"},
        // Along b the 2-fold axis -x,-x+y,-z+2/3 crosses the plane at 0,y,1/3, and a' is a's part across b,
        // 0.5*(2a+b) (once given as 0.5*(a+2b) and x,0,1/6, the axes and origin of the projection along a).
        // 1 1 1 has no copy with k = 0.
        ZoneCase{"P3221", 154, "50 50 70 90 90 120", "2 0 3 10 1\n1 1 1 9 1\n", "",
                 "Centric zone h0l. Projection along [010], symmetry p2, with a'=0.5*(2a+b), b'=c and origin at "
                 "0,y,1/3\nNOTE : The other two centric zones [(0kl) & (h-hl)] are identical with the [010].\n",
                 "CELL 43.301270 70.000000 90.000000\nSYMMETRY 2\n   2   3       10.000      1.000\n"},
        ZoneCase{"C2221zone1", 20, "40 60 80 90 90 90", "2 4 0 10 1\n0 4 6 11 1\n", "1\n",
                 "Centric zone 1 (hk0). Projection along [001], symmetry cmm, with a'=a, b'=b   and origin at 0,0,z\n",
                 "CELL 40.000000 60.000000 90.000000\nSYMMETRY 9\n   2   4       10.000      1.000\n"},
        // 0 4 6 becomes 6 2; the cell is c, b/2, 90.
        ZoneCase{"C2221zone2", 20, "40 60 80 90 90 90", "0 4 6 10 1\n1 4 6 11 1\n0 -2 3 12 1\n", "2\n",
                 "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=c, b'=b/2 and origin at x,0,0\n",
                 "CELL 80.000000 30.000000 90.000000\nSYMMETRY 7\n"
                 "   3   1       12.000      1.000\n   6   2       10.000      1.000\n"},
        ZoneCase{"C2221zone3", 20, "40 60 80 90 90 90", "4 0 5 10 1\n", "3\n",
                 "Centric zone 3 (h0l). Projection along [010], symmetry pmg, with a'=c, b'=a/2 and origin at 0,y,1/4\n",
                 "CELL 80.000000 20.000000 90.000000\nSYMMETRY 7\n   5   2       10.000      1.000\n"},
        ZoneCase{"P212121zone3", 19, "40 60 80 90 90 90", "2 0 4 10 1\n2 1 4 11 1\n", "3\n",
                 "Centric zone 3 (h0l). Projection along [010], symmetry pgg, with a'=a, b'=c and origin at 0,y,1/4\n",
                 "CELL 40.000000 80.000000 90.000000\nSYMMETRY 8\n   2   4       10.000      1.000\n"},
        ZoneCase{"P21212zone2", 18, "40 60 80 90 90 90", "0 2 4 10 1\n", "2\n",
                 "Centric zone 2 (0kl). Projection along [100], symmetry pmg, with a'=b, b'=c and origin at x,1/4,0\n",
                 "CELL 60.000000 80.000000 90.000000\nSYMMETRY 7\n   2   4       10.000      1.000\n"},
        ZoneCase{"P222zone1", 16, "40 60 80 90 90 90", "2 4 0 10 1\n2 4 1 11 1\n", "1\n",
                 "Centric zone 2 (0kl). Projection along [100], symmetry pmm, with a'=b, b'=c and origin at x,0,0\n",
                 "CELL 40.000000 60.000000 90.000000\nSYMMETRY 6\n   2   4       10.000      1.000\n"}),
    [](const ::testing::TestParamInfo<ZoneCase> &info) { return std::string(info.param.label); });

// The groups of the old table keep their texts, but their zones are those every other group gets from its
// operators: the same data as MTZ and as mmCIF (converted from the group's symmetry alone) give the same
// file, and the origin each zone line names is the one the operators give.
int table_zone = 1;
bool answer_table_zone(int *zone) {
  *zone = table_zone;
  return true;
}

TEST(MtzConversion, TheTableGroupsZonesAreThoseOfTheirOperators) {
  const struct {
    int number;
    const char *name, *cell;
    int zones;
  } groups[] = {{3, "P 1 2 1", "40 50 60 90 105 90", 1},     {4, "P 1 21 1", "40 50 60 90 105 90", 1},
                {5, "C 1 2 1", "60 50 40 90 100 90", 1},     {16, "P 2 2 2", "40 60 80 90 90 90", 3},
                {18, "P 21 21 2", "40 60 80 90 90 90", 3},   {19, "P 21 21 21", "40 60 80 90 90 90", 3},
                {20, "C 2 2 21", "40 60 80 90 90 90", 3},    {154, "P 32 2 1", "50 50 70 90 90 120", 1}};
  // Reflections of every zone and of none, some absent in some of the groups.
  const std::string rows = "2 0 4 10 1\n3 0 2 11 1\n4 2 0 12 1\n1 3 0 13 1\n0 2 6 14 1\n0 3 1 15 1\n"
                           "1 2 3 16 1\n6 0 0 17 1\n0 4 0 18 1\n0 0 4 19 1\n2 -2 4 20 1\n";
  for (const auto &g : groups)
    for (int zone = 1; zone <= g.zones; ++zone) {
      SCOPED_TRACE(std::string(g.name) + " zone " + std::to_string(zone));
      const std::string dir = make_temp_dir("mtz");
      make_fixture(dir + "/crystal.mtz", g.number, g.cell, rows);
      std::istringstream cell(g.cell);
      double c[6];
      for (double &v : c) cell >> v;
      std::string cif = "data_x\n_cell.length_a " + std::to_string(c[0]) + "\n_cell.length_b " + std::to_string(c[1]) +
                        "\n_cell.length_c " + std::to_string(c[2]) + "\n_cell.angle_alpha " + std::to_string(c[3]) +
                        "\n_cell.angle_beta " + std::to_string(c[4]) + "\n_cell.angle_gamma " + std::to_string(c[5]) +
                        "\n_symmetry.space_group_name_H-M '" + g.name +
                        "'\nloop_\n_refln.index_h\n_refln.index_k\n_refln.index_l\n_refln.F_meas_au\n"
                        "_refln.F_meas_sigma_au\n" + rows;
      write_file(dir + "/crystal.cif", cif);
      // A group with one zone in the table has it as h0l, the third of the operators'.
      table_zone = g.zones == 1 ? 3 : zone;
      init_state();
      ::testing::internal::CaptureStdout();
      const std::string from_table = convert_mtz(dir + "/crystal.mtz", dir + "/table.in", answer_table_zone, 20);
      const std::string from_operators = convert_mmcif(dir + "/crystal.cif", dir + "/operators.in", answer_table_zone);
      const std::string out = ::testing::internal::GetCapturedStdout();
      ASSERT_EQ(from_table, "") << out;
      ASSERT_EQ(from_operators, "") << out;
      EXPECT_EQ(read_file(dir + "/table.in"), read_file(dir + "/operators.in"));
      // The origin of the zone's line in the table's text and in the operators' list.
      const std::string name = table_zone == 1 ? "(hk0)" : table_zone == 2 ? "(0kl)" : "(h0l)";
      std::vector<std::string> origins;
      for (size_t at = out.find("origin at "); at != std::string::npos; at = out.find("origin at ", at + 1)) {
        const size_t line = out.rfind('\n', at) + 1;
        const std::string text = out.substr(line, out.find('\n', at) - line);
        if (text.find(name) != std::string::npos || (g.zones == 1 && text.rfind("Centric zone h0l", 0) == 0))
          origins.push_back(text.substr(text.find("origin at ")));
      }
      ASSERT_EQ(origins.size(), 2u) << out;
      EXPECT_EQ(origins[0], origins[1]);
    }
}

TEST(MtzConversion, ColumnsFourAndFiveAreTakenWhateverTheFileHoldsBeyondThem) {
  const std::string dir = make_temp_dir("mtz");
  std::string row = "1 0 2 10 1";
  for (int i = 6; i <= 60; ++i) row += " " + std::to_string(i * 100);
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", row + "\n", "60");
  const Conversion c = convert(dir, "crystal.mtz");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.ascii, "CELL 40.000000 60.000000 105.000000\nSYMMETRY 2\n   1   2       10.000      1.000\n");
}

// The amplitude is the first F-type column followed by a Q-type one, wherever it stands.
TEST(MtzConversion, ColumnsAreChosenByTheirTypes) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 0 10 1\n2 0 3 1 20 2\n",
               "FreeR_flag:I,F:F,SIGF:Q");
  Conversion c = convert(dir, "crystal.mtz");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.ascii, "CELL 40.000000 60.000000 105.000000\nSYMMETRY 2\n"
                     "   1   2       10.000      1.000\n   2   3       20.000      2.000\n");

  // A calculated amplitude without a sigma is passed over for the measured one.
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 99 0 10 1\n", "FC:F,PHIC:P,FP:F,SIGFP:Q");
  c = convert(dir, "crystal.mtz");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.ascii, "CELL 40.000000 60.000000 105.000000\nSYMMETRY 2\n   1   2       10.000      1.000\n");
}

// Without an amplitude column the first intensity column followed by its sigma is taken, and said so:
// 400 +- 20 gives F = 20 and sigma(F) = 20 / (2 * 20) = 0.5; 9 +- 3 (3 sigma) the posterior amplitude,
// a little below sqrt(9) = 3.
TEST(MtzConversion, IntensitiesAreTakenWithoutAnAmplitudeColumn) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 400 20 0\n2 0 3 9 3 1\n",
               "I:J,SIGI:Q,FreeR_flag:I");
  const Conversion c = convert(dir, "crystal.mtz");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("No amplitude column: the intensities I and SIGI are used.\n"), std::string::npos) << c.out;
  EXPECT_EQ(c.ascii.substr(0, c.ascii.rfind("   2   3")),
            "CELL 40.000000 60.000000 105.000000\nSYMMETRY 2\n   1   2       20.000      0.500\n");
  double f = 0;
  ASSERT_EQ(std::sscanf(c.ascii.c_str() + c.ascii.rfind("   2   3") + 8, "%lf", &f), 1) << c.ascii;
  EXPECT_GT(f, 2.0);
  EXPECT_LT(f, 3.0);
}

// --- Resolution limits ---

struct LimitCase {
  const char *label;
  const char *a;     // cell a of a P21 file holding only the reflection 10 0 0, so d = a / 10
  float low, high;
  bool taken;
  const char *d = "";  // the spacing as a refusal gives it
};
void PrintTo(const LimitCase &c, std::ostream *os) { *os << c.label; }

class ResolutionLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ResolutionLimits, TakeReflectionsWithHighAtMostDAtMostLow) {
  const LimitCase &l = GetParam();
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, std::string(l.a) + " 50 60 90 90 90", "10 0 0 10 1\n");
  const Conversion c = convert(dir, "crystal.mtz", "", l.low, l.high);
  if (l.taken) {
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_NE(c.ascii.find("  10   0"), std::string::npos) << "a = " << l.a << "\n" << c.ascii;
  } else {
    // Nothing left: refused with the zone's range beside the limits (d = a / 10), nothing written.
    EXPECT_EQ(c.status, 1) << c.out;
    const std::string d = l.d;
    EXPECT_NE(c.out.find("No reflection of zone h0l lies within the resolution limits asked (low 3.00 A, high 2.00 A): "
                         "its reflections have d from " + d + " to " + d + " A. Abort.\n"),
              std::string::npos)
        << c.out;
    EXPECT_FALSE(c.written);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, ResolutionLimits,
                         ::testing::Values(LimitCase{"d2_00", "20", 3.0f, 2.0f, true},
                                           LimitCase{"d1_99", "19.9", 3.0f, 2.0f, false, "1.99"},
                                           LimitCase{"d3_00", "30", 3.0f, 2.0f, true},
                                           LimitCase{"d3_01", "30.1", 3.0f, 2.0f, false, "3.01"},
                                           LimitCase{"d3_01_no_limits", "30.1", 1.0e10f, 0.0f, true}),
                         [](const ::testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.label); });

// --- The zone question ---

// A refused conversion leaves an earlier "from_mtz.in" as it was and creates none.
// Only a line that is 1, 2 or 3 is an answer: numbers past 32 bits, trailing text and a second number
// once passed as zones.
TEST(MtzZoneQuestion, AnythingButOneTwoOrThreeAbortsAndKeepsTheEarlierFile) {
  for (const char *answer : {"4\n", "0\n", "x\n", "", "-1\n", "4294967297\n", "4294967299\n", "-4294967295\n",
                             "2abc\n", "2.5\n", "3 3\n", "\n"}) {
    const std::string dir = make_temp_dir("mtz");
    make_fixture(dir + "/crystal.mtz", 19, "40 60 80 90 90 90", "2 4 0 10 1\n");
    write_file(dir + "/from_mtz.in", "earlier\n");
    const Conversion c = convert(dir, "crystal.mtz", answer);
    EXPECT_EQ(c.status, 1) << "answer " << answer;
    EXPECT_NE(c.out.find("Select a zone (1-3) : \n\nUnrecognised zone selection. Abort.\n\n"), std::string::npos)
        << c.out;
    EXPECT_EQ(c.ascii, "earlier\n");
    int files = 0;
    for (const auto &entry : fs::directory_iterator(dir)) files += entry.path().filename() != "answer.txt";
    EXPECT_EQ(files, 3) << "crystal.mtz, from_mtz.in and stdout.txt only";
  }
}

// A line that is not an answer asks again; blanks around an answer do not matter.
TEST(MtzZoneQuestion, ALineThatIsNoAnswerAsksAgain) {
  for (const char *answer : {"x\n2\n", "  2 \t\r\n", "2abc\n3 3\n\n2\n"}) {
    const std::string dir = make_temp_dir("mtz");
    make_fixture(dir + "/crystal.mtz", 19, "40 60 80 90 90 90", "0 2 4 10 1\n2 0 4 11 1\n");
    const Conversion c = convert(dir, "crystal.mtz", answer);
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.ascii, "CELL 60.000000 80.000000 90.000000\nSYMMETRY 8\n   2   4       10.000      1.000\n") << answer;
  }
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 19, "40 60 80 90 90 90", "0 2 4 10 1\n");
  const Conversion c = convert(dir, "crystal.mtz", "x\n2\n");
  EXPECT_NE(c.out.find("Select a zone (1-3) : Answer 1, 2 or 3.\nSelect a zone (1-3) : "), std::string::npos) << c.out;
}

// Groups beyond the table take their zones from their symmetry: P1 has no centric zone; in P43212
// (No. 96) the projection along [010] has the 2-fold axes of -x+1/2,y+1/2,-z+3/4 and the glides of
// -x,-y,z+1/2 and x+1/2,-y+1/2,-z+1/4: p2gg with a' = a, b' = c.
TEST(MtzZoneQuestion, SpaceGroupsBeyondTheTableTakeTheirZonesFromTheirSymmetry) {
  std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 1, "40 40 60 90 90 90", "1 0 2 10 1\n");
  Conversion c = convert(dir, "crystal.mtz");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("\n\n\nNo zone of space group P 1 is centric, so none projects onto a plane group this program "
                       "works in. Abort.\n"),
            std::string::npos)
      << c.out;
  EXPECT_FALSE(c.written);

  dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 96, "40 40 60 90 90 90", "1 0 2 10 1\n1 1 2 11 1\n");
  c = convert(dir, "crystal.mtz", "3\n");
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("Select a zone (1-3) : "), std::string::npos) << c.out;
  EXPECT_EQ(c.ascii, "CELL 40.000000 60.000000 90.000000\nSYMMETRY 8\n   1   2       10.000      1.000\n");
}

// --- Files and settings that are refused ---

struct RefusedCase {
  const char *label;
  const char *message;  // on standard output
};
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

// The offset of the nth 80-byte header record that begins with prefix; the records start at "VERS".
static size_t record_at(const std::string &bytes, const std::string &prefix, int nth = 0) {
  for (size_t pos = bytes.find("VERS MTZ"); pos != std::string::npos && pos + 80 <= bytes.size(); pos += 80)
    if (bytes.compare(pos, prefix.size(), prefix) == 0 && nth-- == 0) return pos;
  return std::string::npos;
}
static std::string record(std::string text) {
  text.resize(80, ' ');
  return text;
}

// Header records of a P21 fixture changed as a user's editor or a broken program might. The file's
// dataset records are PROJECT, CRYSTAL, DATASET, DCELL, DWAVEL for dataset 0 (HKL_base), then for 1.
struct Mutation {
  const char *label;
  const char *prefix;  // the record changed
  int nth;             // which of those that begin so
  const char *text;    // its new text; "" removes it, "swap" exchanges it with the next record
};
static const Mutation MUTATIONS[] = {
    {"project_renamed", "PROJECT", 0, "PROJECT       0 project"},
    {"project_renumbered", "PROJECT", 1, "PROJECT       2 project"},
    {"project_crystal_swapped", "PROJECT", 1, "swap"},
    {"dataset_dcell_swapped", "DATASET", 1, "swap"},
    {"project_missing", "PROJECT", 1, ""},
    {"crystal_missing", "CRYSTAL", 1, ""},
    {"dataset_missing", "DATASET", 1, ""},
    {"dcell_missing", "DCELL", 1, ""},
    {"zero_cell", "CELL", 0, "CELL    0 0 0 0 0 0"},
    {"zero_dataset_cell", "DCELL", 1, "DCELL         1 0 0 0 0 0 0"},
    {"column_extra_word", "COLUMN F ", 0, "COLUMN F F extra 10 20 1"},
    {"more_reflections_than_data", "NCOL", 0, "NCOL        5            3        0"},
    {"sort_beyond_columns", "SORT", 0, "SORT    9   0   0   0   0"},
};

// Makes dir/crystal.mtz for the case: a valid P21 file, then spoiled as the label says.
static void make_refused(const std::string &label, const std::string &dir) {
  const std::string path = dir + "/crystal.mtz";
  if (label == "missing") return;
  if (label == "fifo") {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    return;
  }
  if (label == "no_value_column") {
    make_fixture(path, 4, "40 50 60 90 105 90", "1 0 2 0 10 1\n", "FreeR_flag:I,X:R,SIGX:Q");
    return;
  }
  if (label == "half_index") {
    make_fixture(path, 4, "40 50 60 90 105 90", "1 0 2 10 1\n0.5 0 2 10 1\n");
    return;
  }
  if (label == "empty") {
    write_file(path, "");
    return;
  }
  if (label == "text") {
    write_file(path, "CELL 10 12 105\nSYMM 2\n 1 0 7.5 1\n");
    return;
  }
  if (label == "directory") {
    fs::create_directory(path);
    return;
  }
  if (label == "four_columns") {
    make_fixture(path, 4, "40 50 60 90 105 90", "1 0 2 10\n", "4");
    return;
  }
  if (label == "spacegroup_0") {
    make_fixture(path, 0, "40 50 60 90 90 90", "1 0 2 10 1\n");
    return;
  }
  make_fixture(path, 4, "40 50 60 90 105 90", "1 0 2 10 1\n2 0 3 20 2\n");
  std::string bytes = read_file(path);
  const size_t end = bytes.find("END     ");
  ASSERT_NE(end, std::string::npos);
  if (label == "cut_in_data") bytes.resize(100);
  if (label == "cut_in_header") bytes.resize(end - 200);
  if (label == "cut_after_end") bytes.resize(end + 80);
  for (const Mutation &m : MUTATIONS) {
    if (label != m.label) continue;
    const size_t at = record_at(bytes, m.prefix, m.nth);
    ASSERT_NE(at, std::string::npos) << m.prefix;
    if (std::string(m.text) == "swap")
      bytes = bytes.substr(0, at) + bytes.substr(at + 80, 80) + bytes.substr(at, 80) + bytes.substr(at + 160);
    else if (m.text[0] == '\0')
      bytes.erase(at, 80);
    else
      bytes.replace(at, 80, record(m.text));
  }
  if (label == "spacegroup_9999") {
    const size_t sym = bytes.find("SYMINF");
    ASSERT_NE(sym, std::string::npos);
    std::string record = "SYMINF   2  2 P  9999                 'P 1 21 1'  PG2";
    record.resize(80, ' ');
    bytes.replace(sym, 80, record);
  }
  write_file(path, bytes);
}

TEST_P(RefusedFile, GetsAClearMessageAndStatusOneWithoutHanging) {
  const RefusedCase &r = GetParam();
  const std::string dir = make_temp_dir("mtz");
  make_refused(r.label, dir);
  const Conversion c = convert(dir, "crystal.mtz");
  EXPECT_EQ(c.status, 1) << c.out;
  EXPECT_EQ(c.out.rfind(START, 0), 0u) << c.out;
  EXPECT_NE(c.out.find(r.message), std::string::npos) << c.out;
  EXPECT_FALSE(c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFile,
    ::testing::Values(
        RefusedCase{"missing", "\n\n\nCan not open crystal.mtz\n"},
        RefusedCase{"empty", "\n\n\ncrystal.mtz is not an MTZ file. Abort.\n"},
        RefusedCase{"text", "\n\n\ncrystal.mtz is not an MTZ file. Abort.\n"},
        RefusedCase{"directory", "\n\n\ncrystal.mtz is not an MTZ file. Abort.\n"},
        RefusedCase{"cut_in_data", "crystal.mtz is damaged or cut short: the header block is missing"},
        RefusedCase{"cut_in_header", "crystal.mtz is damaged or cut short: the header block is missing"},
        RefusedCase{"cut_after_end", "crystal.mtz is damaged or cut short: the end of its headers is missing"},
        RefusedCase{"four_columns", "crystal.mtz has 4 columns; H, K, L, F and sigma(F) need at least five. Abort.\n"},
        RefusedCase{"spacegroup_0", "\n\nNo space group information in .mtz ? Abort.\n"},
        RefusedCase{"fifo", "\n\n\ncrystal.mtz is not an MTZ file. Abort.\n"},
        RefusedCase{"no_value_column",
                    "\n\n\ncrystal.mtz has no amplitude column (type F) nor intensity column (type J) followed by its "
                    "sigma (type Q); its columns are H (H) K (H) L (H) FreeR_flag (I) X (R) SIGX (Q). Abort.\n"},
        RefusedCase{"half_index",
                    "\n\n\ncrystal.mtz holds the reflection 0.5 0 2, whose indices are not all whole numbers. Abort.\n"},
        // Each of these crashed inside the library, or was read with made-up values.
        RefusedCase{"project_renamed", "\n\n\ncrystal.mtz is damaged or cut short: its base dataset is misnamed. Abort.\n"},
        RefusedCase{"project_renumbered", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out of order "
                                          "or missing. Abort.\n"},
        RefusedCase{"project_crystal_swapped", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out "
                                               "of order or missing. Abort.\n"},
        RefusedCase{"dataset_dcell_swapped", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out "
                                             "of order or missing. Abort.\n"},
        RefusedCase{"project_missing", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out of order "
                                       "or missing. Abort.\n"},
        RefusedCase{"crystal_missing", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out of order "
                                       "or missing. Abort.\n"},
        RefusedCase{"dataset_missing", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out of order "
                                       "or missing. Abort.\n"},
        RefusedCase{"dcell_missing", "\n\n\ncrystal.mtz is damaged or cut short: its dataset records are out of order "
                                     "or missing. Abort.\n"},
        RefusedCase{"zero_cell", "\n\n\ncrystal.mtz is damaged or cut short: its cell is zero or impossible. Abort.\n"},
        RefusedCase{"zero_dataset_cell",
                    "\n\n\ncrystal.mtz is damaged or cut short: a dataset's cell is zero or impossible. Abort.\n"},
        RefusedCase{"column_extra_word", "\n\n\ncrystal.mtz is damaged or cut short: a COLUMN record is garbled. Abort.\n"},
        RefusedCase{"more_reflections_than_data", "\n\n\ncrystal.mtz is damaged or cut short: its reflection count does "
                                                  "not match its size. Abort.\n"},
        RefusedCase{"sort_beyond_columns",
                    "\n\n\ncrystal.mtz is damaged or cut short: its SORT record is garbled. Abort.\n"},
        RefusedCase{"spacegroup_9999",
                    "\n\n\nSpace group 9999 is not in the CCP4 symmetry file " TAVELIN_CCP4_DATA "/syminfo.lib. Abort.\n"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.label); });

TEST(MtzEnvironment, CLIBDIsRequiredAndMustHoldTheSymmetryFile) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 10 1\n");
  Conversion c = convert(dir, "crystal.mtz", "", 1.0e10f, 0.0f, {{"CLIBD", ""}});
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(c.out, std::string(START) + "\n\n\nCCP4 symbol missing : CLIBD not defined. Abort.\n");

  const std::string empty_clibd = make_temp_dir("clibd");
  c = convert(dir, "crystal.mtz", "", 1.0e10f, 0.0f, {{"CLIBD", empty_clibd}, {"SYMINFO", ""}});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("\n\n\nCan not read the CCP4 symmetry file " + empty_clibd + "/syminfo.lib. Abort.\n"),
            std::string::npos)
      << c.out;
  EXPECT_FALSE(c.written);
}

// A symmetry file cut short or spoiled inside the space group's entry: a plain message, not the
// library's own (an HTML-tagged "Fatal error in ASUSET").
TEST(MtzEnvironment, ADamagedSymmetryFileIsNamed) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 10 1\n");
  const std::string whole = read_file(TAVELIN_CCP4_DATA "/syminfo.lib");
  const size_t entry = whole.find("symbol ccp4 4\n");  // P 1 21 1
  ASSERT_NE(entry, std::string::npos);
  const size_t asu = whole.find("hklasu ccp4 '", entry);
  const std::string cut_before = whole.substr(0, whole.rfind("begin_spacegroup", entry));
  const std::string cut_inside = whole.substr(0, entry + 14);
  // The library itself gives up on this one (it calls exit); the entry as such is complete.
  const std::string spoiled = whole.substr(0, asu) + "hklasu ccp4 'zz'" + whole.substr(whole.find('\n', asu));
  const struct {
    const std::string *text;
    std::string message;
  } cases[] = {
      {&cut_before, "Space group 4 is not in the CCP4 symmetry file "},
      {&cut_inside, "The CCP4 symmetry file "},
      {&spoiled, "The CCP4 symmetry file "},
  };
  for (const auto &c : cases) {
    const std::string clibd = make_temp_dir("clibd");
    write_file(clibd + "/syminfo.lib", *c.text);
    const Conversion r = convert(dir, "crystal.mtz", "", 1.0e10f, 0.0f, {{"CLIBD", clibd}, {"SYMINFO", ""}});
    EXPECT_EQ(r.status, 1);
    const std::string tail = c.message == "The CCP4 symmetry file " ? " is damaged or cut short. Abort.\n" : ". Abort.\n";
    EXPECT_NE(r.out.find("\n\n\n" + c.message + clibd + "/syminfo.lib" + tail), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ASUSET"), std::string::npos) << r.out;
    EXPECT_FALSE(r.written);
  }
}

// A library that never returns (here: it opens a FIFO that no one writes, which it is given through
// its logical names) is stopped, and the file counts as damaged.
TEST(MtzLibraryGuard, ALibraryThatHangsIsStoppedAndNothingIsWritten) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 10 1\n");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);
  const std::string name = dir + "/crystal.mtz";
  setenv(name.c_str(), (dir + "/pipe").c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  const std::string message = convert_mtz(name, dir + "/from_mtz.in", nullptr, 1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  unsetenv(name.c_str());
  EXPECT_EQ(message, "\n\n\n" + name + " is damaged or cut short: the CCP4 library stopped responding while reading it. "
                     "Abort.\n");
  EXPECT_LT(seconds, 10.0);
  EXPECT_FALSE(fs::exists(dir + "/from_mtz.in"));
}

TEST(MtzEnvironment, SymopFollowsCLIBDOfAnyLength) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 10 1\n");
  std::string clibd = make_temp_dir("clibd");
  while (clibd.size() < 400) clibd += "/a_rather_long_directory_name";
  fs::create_directories(clibd);
  fs::create_symlink(TAVELIN_CCP4_DATA "/syminfo.lib", clibd + "/syminfo.lib");
  const Conversion c = convert(dir, "crystal.mtz", "", 1.0e10f, 0.0f, {{"CLIBD", clibd}, {"SYMINFO", ""}});
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("SYMOP=" + clibd + "/symop.lib\n"), std::string::npos) << c.out;
  EXPECT_NE(c.ascii.find("   1   2       10.000      1.000\n"), std::string::npos);
}

TEST(MtzEnvironment, AFileNamedLikeAnEnvironmentVariableIsStillThatFile) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 10 1\n");
  make_fixture(dir + "/other.mtz", 1, "10 10 10 90 90 90", "1 0 2 10 1\n");
  const Conversion c = convert(dir, "crystal.mtz", "", 1.0e10f, 0.0f, {{"crystal.mtz", dir + "/other.mtz"}});
  ASSERT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.ascii.rfind("CELL 40.000000 60.000000 105.000000\n", 0), 0u) << c.ascii;
}

TEST(MtzEnvironment, AnUncreatableOutputFileStopsWithAMessage) {
  const std::string dir = make_temp_dir("mtz");
  make_fixture(dir + "/crystal.mtz", 4, "40 50 60 90 105 90", "1 0 2 10 1\n");
  fs::create_directory(dir + "/from_mtz.in");
  const Conversion c = convert(dir, "crystal.mtz");
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("\n\n\nCan not create the file \"from_mtz.in\": Is a directory. Abort.\n"), std::string::npos)
      << c.out;
}
