// Test support: running the real program headless with an input script, and reading its snapshots.
#pragma once
#include <string>   // for std::string
#include <utility>  // for std::pair
#include <vector>   // for std::vector

struct RunOptions {
  std::string program;             // the binary run: tavelin when empty (TAVELIN_EXERCISE: tavelin-exercise)
  std::vector<std::string> args;   // arguments after the program name
  std::string script;              // text of the input script; none when empty and no_script is set
  bool no_script = false;          // run without TAVELIN_SCRIPT
  std::string dir;                 // working directory; a new temporary one when empty
  std::string screen = "1280x1024";  // TAVELIN_SCREEN
  std::string stdin_text;          // fed to standard input
  std::vector<std::pair<std::string, std::string>> env;  // further settings (value "" unsets)
  bool headless = true;            // TAVELIN_HEADLESS=1
  int timeout_seconds = 120;       // the run is killed after this long
  long file_size_limit = 0;        // largest file the run may write, in bytes (a full disk); 0: no limit
  // In a build with AddressSanitizer, whether the run ends with the leak check. It costs a few tenths of a
  // second a run, most of the tests' time in such a build, so only the runs that go through the program's
  // main paths (start-up of every example, a ranked run, maps, pictures and pages on two threads) have it;
  // the unit tests check the same code for leaks in their own processes.
  bool check_leaks = false;
};

struct RunResult {
  int status = -1;                 // exit status; 128+signal when killed by a signal
  bool timed_out = false;
  std::string out;                 // standard output
  std::string err;                 // standard error
  std::string dir;                 // the working directory used
  std::vector<std::string> lines;  // standard output split at newlines
};

// Runs the tavelin binary of this build tree (or options.program). HOME is a private copy of the shared test home,
// so the run plans from the shared wisdom and cannot disturb other tests.
RunResult run_tavelin(const RunOptions &options);

// A new empty directory under the build tree's temporary area.
std::string make_temp_dir(const std::string &tag = "run");
// A new home directory holding a copy of the shared wisdom file.
std::string make_test_home();

std::vector<std::string> split_lines(const std::string &s);
// The names in a directory, sorted.
std::vector<std::string> files_in(const std::string &dir);
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);
// Path of a file under tests/data, or of the source tree.
std::string data_path(const std::string &name);
std::string source_path(const std::string &relative);

// A snapshot as written by the graphics layer: one colour index per pixel, row 0 at the top.
struct Snapshot {
  int width = 0, height = 0;
  std::vector<unsigned char> index;
  // Colour index at window pixel (x, y), origin lower left.
  int at(int x, int y) const { return index[static_cast<size_t>(height - 1 - y) * width + x]; }
  // Number of pixels of the colour in the window rectangle [x1, x2] x [y1, y2].
  int count(int colour, int x1, int y1, int x2, int y2) const;
};
// Reads an 8-bit palette PNG; an empty Snapshot when the file is missing or not such a PNG.
Snapshot read_snapshot(const std::string &path);
