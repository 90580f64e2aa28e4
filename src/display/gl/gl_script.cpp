// The input script: a text file of device commands that stands in for the user at each poll point.
#include <cstdlib>                   // for std::strtol
#include <sstream>                   // for std::stringstream
#include <vector>                    // for std::vector
#include "core/files.h"              // for read_regular_file
#include "display/gl/gl.h"           // for device codes, gl_write_png
#include "display/gl/gl_internal.h"  // for Devices, fatal, script_*

namespace gl_detail {

namespace {

// Each command word maps to exactly one of these through the commands table below.
enum class Kind { Move, Press, Release, Click, Key, Hold, Wait, Resize, Snapshot };

// One parsed command; which fields matter depends on kind: x and y are the point of a move or
// click and the width and height of a resize, count is a hold's milliseconds or a wait's poll
// points, and line is kept for the message of a failing snapshot.
struct Step {
  Kind kind;
  int device = 0;
  int x = 0, y = 0;
  long count = 0;
  std::string file;
  int line = 0;
};

// A longer line fails the whole parse, and its message shows only the first 60 characters.
constexpr size_t MAX_LINE = 1000;
constexpr long MAX_COORDINATE = 32767;
constexpr long MAX_WAIT = 100000000;
// Once the steps run out, ESC goes down and up at alternate poll points; after this many such poll
// points the program is ended through fatal.
constexpr long GUARD_POLLS = 1000;  // poll points allowed after the script is used up
constexpr long MAX_SIZE = 8192;     // largest window side of a resize
constexpr size_t MAX_SCRIPT_BYTES = 4u << 20;  // largest script read: some 200 000 commands

std::string script_name;
bool loaded = false;
std::vector<Step> steps;
size_t next = 0;
// Poll points still to pass over for a running wait: the wait's own poll point counts as its
// first, so a wait of n leaves n - 1 here.
long wait_left = 0;
// The device a click or key pressed, to be let go at the next poll point; -1 when none.
int pending_release = -1;
long polls_after_end = 0;
int held_device = -1;  // the device of a running "hold", else -1
long held_until = 0;   // script time at which it is let go

// Looked up by exact, case-sensitive name; F2 to F11 are taken as offsets from F1KEY.
const struct {
  const char *name;
  int code;
} device_names[] = {
    {"LEFTMOUSE", LEFTMOUSE},       {"MIDDLEMOUSE", MIDDLEMOUSE},   {"RIGHTMOUSE", RIGHTMOUSE},
    {"ESCKEY", ESCKEY},             {"HKEY", HKEY},                 {"SPACEKEY", SPACEKEY},
    {"LEFTARROWKEY", LEFTARROWKEY}, {"DOWNARROWKEY", DOWNARROWKEY}, {"RIGHTARROWKEY", RIGHTARROWKEY},
    {"UPARROWKEY", UPARROWKEY},     {"F1KEY", F1KEY},               {"F2KEY", F1KEY + 1},
    {"F3KEY", F1KEY + 2},           {"F4KEY", F1KEY + 3},           {"F5KEY", F1KEY + 4},
    {"F6KEY", F1KEY + 5},           {"F7KEY", F1KEY + 6},           {"F8KEY", F1KEY + 7},
    {"F9KEY", F1KEY + 8},           {"F10KEY", F1KEY + 9},          {"F11KEY", F1KEY + 10},
    {"F12KEY", F12KEY},             {"RKEY", RKEY},                 {"GKEY", GKEY},
    {"BKEY", BKEY},                 {"MKEY", MKEY},                 {"WHEELUP", WHEELUP},
    {"WHEELDOWN", WHEELDOWN},       {"LEFTSHIFTKEY", LEFTSHIFTKEY}, {"RIGHTSHIFTKEY", RIGHTSHIFTKEY},
    {"UKEY", UKEY},                 {"YKEY", YKEY},                 {"LKEY", LKEY},
    {"IKEY", IKEY},                 {"TKEY", TKEY},                 {"OKEY", OKEY},
    {"AKEY", AKEY},                 {"DKEY", DKEY},                 {"WKEY", WKEY},
    {"KKEY", KKEY},                 {"QUESTIONKEY", QUESTIONKEY},   {"OTHERKEY", OTHERKEY},
};

// The commands, each with its words (the command's own and its arguments).
const struct {
  const char *name;
  Kind kind;
  size_t words;
} commands[] = {
    {"move", Kind::Move, 3},   {"press", Kind::Press, 2},   {"release", Kind::Release, 2},
    {"click", Kind::Click, 4}, {"key", Kind::Key, 2},       {"hold", Kind::Hold, 3},
    {"wait", Kind::Wait, 2},   {"resize", Kind::Resize, 3}, {"snapshot", Kind::Snapshot, 2},
};

// Thrown by the parsing helpers and caught in script_try_parse, which turns it into a
// line_message.
struct LineError {
  std::string what;
};

int parse_device(const std::string &word) {
  for (const auto &d : device_names)
    if (word == d.name) return d.code;
  throw LineError{"unknown device \"" + word + "\""};
}

long parse_number(const std::string &word, long max, const char *what) {
  // Only plain digits pass: a sign, a decimal point or an empty word is rejected, while leading
  // zeros are allowed, so "007" is 7; the range is checked after conversion.
  bool digits = !word.empty() && word.size() <= 12;
  for (char c : word) digits = digits && c >= '0' && c <= '9';
  if (!digits) throw LineError{std::string(what) + " must be a whole number from 0 to " + std::to_string(max) + ", not \"" + word + "\""};
  const long v = std::strtol(word.c_str(), nullptr, 10);
  if (v > max) throw LineError{std::string(what) + " " + word + " is out of range 0 to " + std::to_string(max)};
  return v;
}

// One line without its comment, split into words; fills the step or throws LineError.
bool parse_line(const std::string &text, Step &step) {
  // A '#' anywhere starts a comment, and words are split on whitespace, so a blank or comment-only
  // line gives false and adds no step.
  std::string body = text.substr(0, text.find('#'));
  std::stringstream in(body);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return false;
  const std::string &command = words[0];
  size_t wanted = 0;
  // The names are distinct, so at most one entry matches; none leaves wanted at 0, which means an
  // unknown command.
  for (const auto &c : commands)
    if (command == c.name) step.kind = c.kind, wanted = c.words;
  if (wanted == 0) throw LineError{"unknown command \"" + command + "\""};
  if (words.size() < wanted) throw LineError{"missing argument to " + command};
  if (words.size() > wanted) throw LineError{"too many arguments to " + command};
  switch (step.kind) {
    case Kind::Move:
      step.x = static_cast<int>(parse_number(words[1], MAX_COORDINATE, "x"));
      step.y = static_cast<int>(parse_number(words[2], MAX_COORDINATE, "y"));
      break;
    case Kind::Click:
      step.device = parse_device(words[1]);
      step.x = static_cast<int>(parse_number(words[2], MAX_COORDINATE, "x"));
      step.y = static_cast<int>(parse_number(words[3], MAX_COORDINATE, "y"));
      break;
    case Kind::Press:
    case Kind::Release:
    case Kind::Key:
      step.device = parse_device(words[1]);
      break;
    case Kind::Hold:
      step.device = parse_device(words[1]);
      step.count = parse_number(words[2], MAX_WAIT, "the time");
      break;
    case Kind::Wait:
      step.count = parse_number(words[1], MAX_WAIT, "the count");
      break;
    case Kind::Resize:
      step.x = static_cast<int>(parse_number(words[1], MAX_SIZE, "the width"));
      step.y = static_cast<int>(parse_number(words[2], MAX_SIZE, "the height"));
      // The range check lets 0 through, so a zero side is refused here.
      if (step.x < 1 || step.y < 1) throw LineError{"a window side must be at least 1"};
      break;
    case Kind::Snapshot:
      step.file = words[1];
      break;
  }
  return true;
}

std::string line_message(const std::string &name, int number, const std::string &what, const std::string &text) {
  return "Input script " + name + ", line " + std::to_string(number) + ": " + what + ": \"" + text + "\"";
}

[[noreturn]] void line_fatal(int number, const std::string &what, const std::string &text) {
  fatal(line_message(script_name, number, what, text));
}

// A failed write ends the program, naming the snapshot's line in the script.
void snapshot(const Step &step) {
  if (!gl_write_png(step.file.c_str()))
    line_fatal(step.line, "cannot write the snapshot " + step.file, "snapshot " + step.file);
}

}  // namespace

void script_clear() {
  script_name.clear();
  loaded = false;
  steps.clear();
  next = 0;
  wait_left = 0;
  pending_release = -1;
  polls_after_end = 0;
  held_device = -1;
  held_until = 0;
}

bool script_try_parse(const std::string &name, const std::string &text, std::string *error) {
  // Cleared first so that a failed parse leaves no steps and the script inactive, and cleared
  // again on each error path after partial steps were added.
  script_clear();
  script_name = name;
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // The last line needs no newline, and a final newline makes no extra empty line because the
    // loop stops once start reaches the end of the text.
    start = end + 1;
    // Lines ending in CR LF are taken like lines ending in LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MAX_LINE) {
      *error = line_message(name, number, "line longer than " + std::to_string(MAX_LINE) + " characters",
                            line.substr(0, 60) + "...");
      script_clear();
      return false;
    }
    Step step;
    step.line = number;
    try {
      if (parse_line(line, step)) steps.push_back(step);
    } catch (const LineError &e) {
      *error = line_message(name, number, e.what, line);
      script_clear();
      return false;
    }
  }
  // An empty script is still active: its first poll point already takes the used-up path.
  loaded = true;
  return true;
}

void script_parse(const std::string &name, const std::string &text) {
  std::string error;
  if (!script_try_parse(name, text, &error)) fatal(error);
}

void script_load(const std::string &path) {
  std::string text, why;
  if (!read_regular_file(path.c_str(), MAX_SCRIPT_BYTES, &text, &why))
    fatal("Cannot read the input script " + path + ": " + why);
  script_parse(path, text);
}

bool script_active() { return loaded; }

// end is written even when nothing is held; callers look at it only when this returns true.
bool script_holding(long *end) {
  *end = held_until;
  return held_device >= 0;
}

void script_end_hold(Devices &devices) {
  if (held_device >= 0) release(devices, held_device);
  held_device = -1;
}

// At most one device change per poll point, in this order: a running wait's countdown, snapshots,
// a pending release, then the next step; snapshots and zero waits take no poll point of their own.
void script_step(Devices &devices, long now) {
  if (wait_left > 0) {
    --wait_left;
    return;
  }
  while (next < steps.size() && steps[next].kind == Kind::Snapshot) snapshot(steps[next++]);
  if (pending_release >= 0) {
    release(devices, pending_release);
    pending_release = -1;
    return;
  }
  while (next < steps.size()) {
    const Step &step = steps[next++];
    switch (step.kind) {
      case Kind::Snapshot:
        snapshot(step);
        continue;
      case Kind::Wait:
        // "wait 0" is passed over, and the next step runs at this same poll point.
        if (step.count == 0) continue;
        // For example "wait 3": this poll point is the first, wait_left becomes 2, the next two
        // poll points return at the top, and the step after the wait runs at the fourth.
        wait_left = step.count - 1;
        return;
      case Kind::Move:
        devices.x = step.x;
        devices.y = step.y;
        return;
      case Kind::Press:
        // A device already down is not pressed again, so no second press is queued.
        if (!devices.down[step.device]) press(devices, step.device);
        return;
      case Kind::Release:
        release(devices, step.device);
        return;
      case Kind::Click:
        devices.x = step.x;
        devices.y = step.y;
        if (!devices.down[step.device]) press(devices, step.device);
        // Cleared at the next poll point by the pending-release branch above, which uses that poll
        // point for nothing else.
        pending_release = step.device;
        return;
      case Kind::Key:
        if (!devices.down[step.device]) press(devices, step.device);
        pending_release = step.device;
        return;
      case Kind::Hold:
        if (!devices.down[step.device]) press(devices, step.device);
        held_device = step.device;
        // The hold ends through script_end_hold once script time reaches this, not through
        // script_step.
        held_until = now + step.count;
        return;
      case Kind::Resize:
        request_resize(step.x, step.y);
        return;
    }
  }
  // Used up: ESC goes down and up at alternate poll points, as a user leaving would press it.
  if (++polls_after_end > GUARD_POLLS)
    fatal("Input script " + (script_name.empty() ? std::string("(none)") : script_name) + " is used up and the program " +
          "has not ended after " + std::to_string(GUARD_POLLS) + " more poll points; stopping.");
  // Odd counts press ESC and even counts release it: poll 1 down, poll 2 up, poll 3 down, and so
  // on.
  if (polls_after_end % 2)
    press(devices, ESCKEY);
  else
    release(devices, ESCKEY);
}

}  // namespace gl_detail
