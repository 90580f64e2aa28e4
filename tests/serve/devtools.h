// Test support: a headless Chromium driven through its DevTools protocol over a pipe pair
// (--remote-debugging-pipe), attached to one page.
#pragma once
#include <sys/types.h>  // for pid_t
#include <string>       // for std::string

class HeadlessBrowser {
 public:
  // Starts the browser with a profile and download folder under folder; ok() tells whether a page is attached.
  explicit HeadlessBrowser(const std::string &folder);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser &) = delete;
  HeadlessBrowser &operator=(const HeadlessBrowser &) = delete;

  bool ok() const { return !session_.empty(); }
  // A command to the page (or to the browser) with its parameters as JSON; the answer's text, "" when
  // none comes within 30 seconds.
  std::string call(const std::string &method, const std::string &params = "{}", bool browser = false);
  // The value of a JavaScript expression in the page (a promise's once it settles), as a string
  // (String(value)); "" on failure.
  std::string evaluate(const std::string &expression);
  // Evaluates the expression until it gives "true", at most the seconds; false when it never does.
  bool wait_true(const std::string &expression, int seconds = 30);
  // A left (or other) click at page pixel (x, y), with the modifiers (8: Shift).
  void click(int x, int y, const char *button = "left", int modifiers = 0);
  // A key pressed and let go: key and code as the browser names them, and the Windows key code.
  void key(const std::string &key, int key_code);
  // The page's picture as PNG bytes.
  std::string screenshot();
  const std::string &downloads() const { return downloads_; }

 private:
  std::string read_answer(int id);
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int next_id_ = 0;
  std::string pending_, session_, downloads_;
};

// The value of the first string field "key":"..." of a JSON text, unescaped; "" when there is none.
std::string json_field(const std::string &json, const std::string &key);
