// Files the program reads and writes, through the real program: special files in every place it opens
// one, writes past the file-size limit, systematically absent reflections, empty phase lists.
#include <gtest/gtest.h>
#include <sys/stat.h>               // for mkfifo
#include <unistd.h>                 // for truncate, symlink
#include <algorithm>                // for std::min
#include <cstdio>                   // for popen, pclose, fputs
#include <filesystem>               // for create_directory
#include <map>                      // for std::map
#include <sstream>                  // for std::istringstream
#include <string>                   // for std::string
#include <utility>                  // for std::pair
#include <vector>                   // for std::vector
#include "support/run.h"            // for run_tavelin, make_temp_dir, write_file, read_file, source_path, files_in
#include "test_interact_helpers.h"  // for Layout, find_line

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

const char *const PS = "click LEFTMOUSE 370 5\n";

// The special files, each made under the name given in dir: a FIFO without a writer, a link to the
// endless /dev/zero, a directory, and a 50 MB file (sparse: it costs no disk).
enum class Special { FIFO, ZERO, DIRECTORY, HUGE_FILE };
const char *special_label(Special s) {
  switch (s) {
    case Special::FIFO: return "FIFO";
    case Special::ZERO: return "/dev/zero";
    case Special::DIRECTORY: return "directory";
    default: return "50 MB file";
  }
}
void make_special(Special s, const std::string &path) {
  switch (s) {
    case Special::FIFO: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case Special::ZERO: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case Special::DIRECTORY: fs::create_directory(path); break;
    case Special::HUGE_FILE:
      write_file(path, "");
      ASSERT_EQ(truncate(path.c_str(), 50L << 20), 0);
      break;
  }
}

// Up to n lines of the output from line at on.
Lines lines_from(const Lines &lines, int at, size_t n) {
  return Lines(lines.begin() + at, lines.begin() + at + std::min(n, lines.size() - at));
}

}  // namespace

// Each special file in each place the program opens a file: the message naming it and why, and status 1,
// at once (a FIFO used to hang the start, /dev/zero to fill the memory, a directory to run as an empty
// script). The limit is many times the normal half second. The wisdom is no input the program depends on:
// it goes on without it, and the used-up script ends the run.
TEST(SpecialFiles, EveryPlaceRefusesThemAtOnce) {
  const std::string example = source_path("examples/p2.in");
  for (Special s : {Special::FIFO, Special::ZERO, Special::DIRECTORY, Special::HUGE_FILE}) {
    const bool huge = s == Special::HUGE_FILE;
    struct Place {
      const char *label;
      std::string name;     // the special file's name in the run's directory (or home)
      std::string message;  // a whole line of the output
    } places[] = {
        {"data", "data.in",
         huge ? "The input file cannot be read or is larger than 16 MB. Aborting."
              : "Can not open a file \"data.in\" for reading. Aborting."},
        {"phase list", "phased.out_1",
         huge ? "can not be read: larger than 808000 bytes." : "Can not open a file \"phased.out_1\" for reading. Aborting."},
        {"wisdom", ".FFTW_wisdom", ""},
        {"script", "special.script", ""},
        {"MTZ", "crystal.mtz", "crystal.mtz is not an MTZ file. Abort."},
    };
    const char *why = s == Special::DIRECTORY ? "a directory, not a file"
                      : huge                  ? "larger than 4 MB"
                                              : "not a regular file";
    for (Place &p : places) {
      SCOPED_TRACE(std::string(special_label(s)) + " as " + p.label);
      const std::string dir = make_temp_dir("special"), home = make_temp_dir("special-home");
      RunOptions o;
      o.dir = dir;
      o.timeout_seconds = 10;
      o.args = {example};
      o.env = {{"HOME", home}};
      const std::string label = p.label;
      if (label == "data") {
        make_special(s, dir + "/" + p.name);
        o.args = {p.name};
      } else if (label == "phase list") {
        make_special(s, dir + "/" + p.name);
        o.args = {example, p.name};
      } else if (label == "wisdom") {
        // Fifty megabytes of "(" took minutes when each one had the rest of the text scanned again.
        if (huge)
          write_file(home + "/" + p.name, std::string(50L << 20, '('));
        else
          make_special(s, home + "/" + p.name);
        p.message = "FFTW's wisdom file " + home + "/.FFTW_wisdom can not be read (" +
                    (huge ? "larger than 1 MB" : why) + "). Continue without wisdom.";
      } else if (label == "script") {
        make_special(s, dir + "/" + p.name);
        o.env.emplace_back("TAVELIN_SCRIPT", dir + "/" + p.name);
        p.message = "Cannot read the input script " + dir + "/" + p.name + ": " + why;
      } else {
        make_special(s, dir + "/" + p.name);
        o.args = {p.name};
      }
      const RunResult r = run_tavelin(o);
      EXPECT_FALSE(r.timed_out);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_GE(find_line(r.lines, p.message), 0) << r.out;
    }
  }
}

// The wisdom's cap: a file of 1 MB is read (and refused by FFTW, being nothing but "("), one byte more is not.
TEST(SpecialFiles, WisdomUpToOneMegabyteIsRead) {
  for (const size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    const std::string home = make_temp_dir("special-home"), path = home + "/.FFTW_wisdom";
    write_file(path, std::string(size, '('));
    RunOptions o;
    o.args = {source_path("examples/p2.in")};
    o.env = {{"HOME", home}};
    const RunResult r = run_tavelin(o);
    EXPECT_EQ(r.status, 1);
    const std::string message = size == (1u << 20)
                                    ? "FFTW failed to read the wisdom file (" + path + "). Continue without wisdom."
                                    : "FFTW's wisdom file " + path + " can not be read (larger than 1 MB). Continue without wisdom.";
    EXPECT_GE(find_line(r.lines, message), 0) << r.out;
  }
}

// A phase list that signs nothing, or an empty name for one, is refused before any sign is given.
TEST(PhaseListFiles, EmptyListOrNameIsRefused) {
  const std::string dir = make_temp_dir("empty-list");
  write_file(dir + "/empty.out", "");
  write_file(dir + "/blank.out", "\n  \n");
  const struct {
    const char *name;
    Lines tail;  // the last lines of the output
  } cases[] = {
      {"empty.out", {"Phase list empty.out:", "holds no signed reflection."}},
      {"blank.out", {"Phase list blank.out:", "holds no signed reflection."}},
      {"", {"Can not open a file \"\" for reading. Aborting."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.dir = dir;
    o.args = {source_path("examples/p2.in"), c.name};
    const RunResult r = run_tavelin(o);
    EXPECT_EQ(r.status, 1);
    const int at = find_line(r.lines, c.tail[0]);
    ASSERT_GE(at, 0) << r.out;
    EXPECT_EQ(lines_from(r.lines, at, c.tail.size()), c.tail);
    EXPECT_EQ(find_line(r.lines, "Patterson shown. Contours every 4% of origin peak."), -1);
  }
}

// Under a file-size limit (a full disk) the MTZ conversion names the reason, keeps the earlier
// "from_mtz.in" and leaves no partial file; the program is not ended by SIGXFSZ.
TEST(FileSizeLimit, MtzConversionKeepsTheEarlierFile) {
  const std::string dir = make_temp_dir("mtz-limit");
  const std::string command = std::string(TAVELIN_MTZ_FIXTURE) + " '" + dir + "/crystal.mtz' 4 40 50 60 90 90 90 5 >/dev/null";
  FILE *tool = popen(command.c_str(), "w");
  ASSERT_NE(tool, nullptr);
  std::fputs("5 0 0 10 1\n10 0 0 20 2\n30 0 0 30 3\n0 0 20 40 4\n1 1 1 50 5\n", tool);
  ASSERT_EQ(pclose(tool), 0);
  const std::string earlier = "CELL 10 10 100\nSYMM 2\n1 0 5 1\n";
  write_file(dir + "/from_mtz.in", earlier);
  RunOptions o;
  o.dir = dir;
  o.args = {"crystal.mtz"};
  o.file_size_limit = 100;  // the converted file takes 177 bytes
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_GE(find_line(r.lines, "Can not create the file \"from_mtz.in\": File too large. Abort."), 0) << r.out;
  EXPECT_EQ(read_file(dir + "/from_mtz.in"), earlier);
  EXPECT_EQ(files_in(dir), (Lines{"crystal.mtz", "from_mtz.in", "script.txt"}));
}

// A systematically absent reflection in the data (a measured absence is noise) is left out with one line;
// the reflections that stay can be signed, written and read back, every copy with one phase. The absent
// one is the shortest and weakest, so the layout of the clicks is that of the three that stay.
TEST(Absences, LeftOutAndTheWrittenListReadsBack) {
  const struct {
    const char *group;
    const char *data;
    Lines lines;  // from the reading line on
  } cases[] = {
      {"pgg", "CELL 10 12 90\nSYMM 8\n2 0 30 1\n0 2 25 1\n2 1 20 1\n0 1 4 1.6\n",
       {"1 absence left out, max |F|/sigma(F) 2.5", "Plane group  8, a= 10.00, b= 12.00, gamma= 90.00",
        "3 reflections read in."}},
      {"pmg", "CELL 10 12 90\nSYMM 7\n2 0 30 1\n0 2 25 1\n2 1 20 1\n1 0 4 1.6\n",
       {"1 absence left out, max |F|/sigma(F) 2.5", "Plane group  7, a= 10.00, b= 12.00, gamma= 90.00",
        "3 reflections read in."}},
      {"p4g", "CELL 10 10 90\nSYMM 12\n2 0 30 1\n2 2 25 1\n2 1 20 1\n0 1 4 1.6\n",
       {"1 absence left out, max |F|/sigma(F) 2.5", "Plane group 12, a= 10.00, b= 10.00, gamma= 90.00",
        "3 reflections read in."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.group);
    const std::string dir = make_temp_dir("absences");
    write_file(dir + "/data.in", c.data);
    const Layout layout(dir + "/data.in");
    RunOptions o;
    o.dir = dir;
    o.args = {"data.in"};
    o.script = layout.click("LEFTMOUSE", 0) + layout.click("RIGHTMOUSE", 1) + layout.click("LEFTMOUSE", 2) + PS;
    const RunResult first = run_tavelin(o);
    EXPECT_EQ(first.status, 1);
    const int at = find_line(first.lines, "Input file is present.  Reading ...");
    ASSERT_GE(at, 0) << first.out;
    EXPECT_EQ(lines_from(first.lines, at + 1, c.lines.size()), c.lines);

    // Each reflection of the list with one phase, whatever copies repeat it.
    std::map<std::pair<int, int>, std::string> phase;
    std::istringstream list(read_file(dir + "/phased.out_1"));
    int h, k;
    std::string F, sigma, p;
    while (list >> h >> k >> F >> sigma >> p) {
      const auto [entry, fresh] = phase.emplace(std::make_pair(h, k), p);
      EXPECT_TRUE(fresh || entry->second == p) << h << " " << k;
    }
    EXPECT_FALSE(phase.empty());

    o.args = {"data.in", "phased.out_1"};
    o.script = "";
    const RunResult second = run_tavelin(o);
    EXPECT_GE(find_line(second.lines, "Phase set phased.out_1 read: 3 signs."), 0) << second.out;
  }
}
