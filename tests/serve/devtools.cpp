// Test support: the DevTools protocol over a pipe pair, one JSON message per NUL-ended piece.
#include "serve/devtools.h"
#include <fcntl.h>       // for open, fcntl, F_DUPFD
#include <poll.h>        // for poll
#include <signal.h>      // for kill, SIGKILL
#include <sys/wait.h>    // for waitpid
#include <unistd.h>      // for fork, pipe, dup2, execv, read, write
#include <chrono>        // for std::chrono::steady_clock
#include <cstring>       // for std::strchr
#include <filesystem>    // for create_directories
#include <thread>        // for std::this_thread::sleep_for
#include <vector>        // for std::vector

// Looks for the first "key":" as plain text, wherever it sits in the JSON, then copies characters
// up to the next quote that no backslash escapes. For example, with {"a":"x\"y"} and key a, the \"
// escape appends a quote and the loop goes on, so the result is x"y.
std::string json_field(const std::string &json, const std::string &key) {
  const std::string start = "\"" + key + "\":\"";
  size_t at = json.find(start);
  if (at == std::string::npos) return "";
  std::string value;
  for (at += start.size(); at < json.size() && json[at] != '"'; ++at) {
    // A plain character, or a backslash that is the very last character, is copied as is. Any
    // other backslash starts an escape, and the character after it decides what is appended.
    if (json[at] != '\\' || at + 1 >= json.size()) {
      value += json[at];
      continue;
    }
    const char e = json[++at];
    if (e == 'n') value += '\n';
    else if (e == 't') value += '\t';
    else if (e == 'u' && at + 4 < json.size()) {
      const unsigned code = static_cast<unsigned>(std::stoul(json.substr(at + 1, 4), nullptr, 16));
      // Skips the four digits; the loop's increment then steps past the last one.
      at += 4;
      if (code < 0x80) value += static_cast<char>(code);
      else value += '?';
    } else value += e;
  }
  return value;
}

// Makes the download folder and starts the browser in a child process that talks over two pipes.
// It then asks the browser for its targets, attaches to a page target in flatten mode and keeps
// the session id, which later page commands carry. Each early return leaves session_ empty, so
// ok() reports false.
HeadlessBrowser::HeadlessBrowser(const std::string &folder) {
  downloads_ = folder + "/downloads";
  std::filesystem::create_directories(downloads_);
  int to[2], from[2];
  if (pipe(to) != 0 || pipe(from) != 0) return;
  std::vector<std::string> args = {
      "/usr/lib/chromium/chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
      "--user-data-dir=" + folder + "/profile", "--no-first-run", "--no-default-browser-check",
      "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--disable-default-apps", "--disable-dev-shm-usage", "--window-size=1280,1024",
      // Only this machine's loopback may ever be reached.
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "about:blank"};
  pid_ = fork();
  if (pid_ == 0) {
    // The browser reads commands on descriptor 3 and writes answers on 4.
    const int in = fcntl(to[0], F_DUPFD, 10), out = fcntl(from[1], F_DUPFD, 10);
    dup2(in, 3);
    dup2(out, 4);
    // Sends the browser's own output to /dev/null so it does not mix into the test's output.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit ends the child with status 127 without running the
    // parent's exit handlers or flushing its copied buffers.
    _exit(127);
  }
  // The parent closes the child's ends. Once the browser exits, read() on from_ then returns 0,
  // and read_answer gives "".
  close(to[0]);
  close(from[1]);
  to_ = to[1];
  from_ = from[0];
  // This is a browser-level command, since no session exists yet. The search backs up from
  // "type":"page" to the nearest '{' before it, so json_field reads targetId starting from that
  // target's object.
  const std::string targets = call("Target.getTargets", "{}", true);
  const size_t page = targets.find("\"type\":\"page\"");
  std::string target;
  if (page != std::string::npos) {
    const size_t open = targets.rfind('{', page);
    target = json_field(targets.substr(open), "targetId");
  }
  if (target.empty()) return;
  const std::string attached = call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", true);
  session_ = json_field(attached, "sessionId");
  // Sent in the page session. It makes the viewport 1280 by 1024, which is the frame that click
  // coordinates and screenshots use.
  call("Emulation.setDeviceMetricsOverride", "{\"width\":1280,\"height\":1024,\"deviceScaleFactor\":1,\"mobile\":false}");
  // Sent as a browser-level command, so downloads land in downloads_.
  call("Browser.setDownloadBehavior", "{\"behavior\":\"allow\",\"downloadPath\":\"" + downloads_ + "\"}", true);
}

// SIGKILL is followed by waitpid, which reaps the child so it does not stay behind as a zombie.
HeadlessBrowser::~HeadlessBrowser() {
  if (to_ >= 0) close(to_);
  if (from_ >= 0) close(from_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Ids count up from 1, one per call. With browser set, or before a session exists, the message has
// no sessionId and goes to the browser instead of the page. The write loop resends whatever a
// partial write left over, and a failed write returns "".
std::string HeadlessBrowser::call(const std::string &method, const std::string &params, bool browser) {
  const int id = ++next_id_;
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
  if (!browser && !session_.empty()) message += ",\"sessionId\":\"" + session_ + "\"";
  message += "}";
  // The pipe protocol ends each message with a NUL byte, so without it the browser would keep
  // waiting for more.
  message.push_back('\0');
  size_t done = 0;
  while (done < message.size()) {
    const ssize_t n = write(to_, message.data() + done, message.size() - done);
    if (n <= 0) return "";
    done += static_cast<size_t>(n);
  }
  return read_answer(id);
}

// pending_ outlives each call, so bytes of later messages read together with an answer are kept.
// Whole NUL-ended messages are split off, and any message that does not start with this id's
// prefix is dropped. The wait ends after 30 seconds in all, or when the pipe closes.
std::string HeadlessBrowser::read_answer(int id) {
  // The trailing comma keeps the answer to id 12 from matching a wait for id 1.
  const std::string mark = "{\"id\":" + std::to_string(id) + ",";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    // Whole messages first: events are passed over.
    for (size_t nul; (nul = pending_.find('\0')) != std::string::npos;) {
      std::string message = pending_.substr(0, nul);
      pending_.erase(0, nul + 1);
      if (message.rfind(mark, 0) == 0) return message;
    }
    // The time left is recomputed every round, so all the poll waits together stay within the 30
    // seconds.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return "";
    pollfd p{from_, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the deadline check.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(from_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

// Wrapping the expression in Promise.resolve(...).then(String) turns both plain values and
// promises into a string that json_field can read. Quotes, backslashes and newlines are escaped so
// the text fits inside a JSON string. For example, a"b becomes Promise.resolve(a\"b).then(String).
std::string HeadlessBrowser::evaluate(const std::string &expression) {
  std::string quoted;
  for (char c : "Promise.resolve(" + expression + ").then(String)") {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  const std::string answer = call("Runtime.evaluate", "{\"expression\":\"" + quoted + "\",\"returnByValue\":true,\"awaitPromise\":true}");
  return json_field(answer, "value");
}

// Tries again every 50 ms. Each evaluate can itself wait up to 30 seconds, so the whole call can
// run past the given seconds.
bool HeadlessBrowser::wait_true(const std::string &expression, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (evaluate(expression) == "true") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Moves the mouse first, then presses and releases at the same point. Each call waits for its
// answer, so the events arrive in this order.
void HeadlessBrowser::click(int x, int y, const char *button, int modifiers) {
  const std::string at = "\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"modifiers\":" + std::to_string(modifiers);
  call("Input.dispatchMouseEvent", "{\"type\":\"mouseMoved\"," + at + "}");
  call("Input.dispatchMouseEvent", "{\"type\":\"mousePressed\"," + at + ",\"button\":\"" + button + "\",\"clickCount\":1}");
  call("Input.dispatchMouseEvent", "{\"type\":\"mouseReleased\"," + at + ",\"button\":\"" + button + "\",\"clickCount\":1}");
}

// The same text is sent as both key and code, so it has to be a name valid for both, such as
// "Enter".
void HeadlessBrowser::key(const std::string &key, int key_code) {
  const std::string fields = "\"key\":\"" + key + "\",\"code\":\"" + key + "\",\"windowsVirtualKeyCode\":" +
                             std::to_string(key_code) + ",\"nativeVirtualKeyCode\":" + std::to_string(key_code);
  call("Input.dispatchKeyEvent", "{\"type\":\"rawKeyDown\"," + fields + "}");
  call("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"," + fields + "}");
}

// Decodes the base64 by hand: each alphabet character adds 6 bits, and whenever 8 or more are
// held, the top byte is emitted. For "TWE=", T and W give 12 bits, and 1238 >> 4 = 77 is 'M'.
// Adding E gives 10 bits, and 79236 >> 2 & 0xff = 97 is 'a'. The '=' is skipped, so the result is
// "Ma". Older bits simply shift out of value.
std::string HeadlessBrowser::screenshot() {
  const std::string data = json_field(call("Page.captureScreenshot", "{\"format\":\"png\"}"), "data");
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : data) {
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Skips '=' padding and any other character outside the alphabet. The test of c matters
    // because strchr given '\0' finds the alphabet's terminator.
    const char *at = c ? std::strchr(alphabet, c) : nullptr;
    if (!at) continue;
    value = value << 6 | static_cast<unsigned>(at - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(value >> bits & 0xff);
    }
  }
  return bytes;
}
