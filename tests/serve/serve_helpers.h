// Test support for the server: a tavelin-serve of this build tree on a free loopback port, and plain HTTP
// and WebSocket clients (Boost.Beast) to talk to it.
#pragma once
#include <sys/types.h>                // for pid_t
#include <boost/asio.hpp>             // for io_context, tcp
#include <boost/beast/websocket.hpp>  // for websocket::stream
#include <boost/beast/core.hpp>       // for tcp_stream
#include <string>                     // for std::string
#include <vector>                     // for std::vector

// A running tavelin-serve, stopped (SIGTERM, then waited for) when this goes; a server that was still
// running then must end with status 0.
class Served {
 public:
  // data: the data folder; more: further arguments.
  explicit Served(const std::string &data, const std::vector<std::string> &more = {});
  ~Served();
  Served(const Served &) = delete;
  Served &operator=(const Served &) = delete;

  unsigned short port() const { return port_; }
  const std::string &token() const { return token_; }
  const std::string &url() const { return url_; }  // the line's URL
  bool running() const;
  // Its working folder (sessions/ and uploads/ inside), in a temporary folder of its own.
  std::string root() const;

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string token_ = "test-token-0123456789", url_, home_, tmp_;
};

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string body;
  std::string disposition;  // Content-Disposition
};
// One request to 127.0.0.1:port with the target as it stands (no encoding added).
HttpAnswer http_request(unsigned short port, const std::string &method, const std::string &target,
                        const std::string &body = "", bool chunked = false);

// A WebSocket client of a session.
class PageClient {
 public:
  // Connects to /ws?query; ok() tells whether the upgrade was taken.
  PageClient(unsigned short port, const std::string &query);
  bool ok() const { return ok_; }
  // The next text note, skipping binary records (counted); "" when none comes within the seconds.
  std::string next_note(int seconds = 30);
  // Waits for a note that contains the text; "" when none does within the seconds.
  std::string wait_note(const std::string &text, int seconds = 30);
  // The next binary record (skipping notes, kept); "" when none comes within the seconds.
  std::string next_record(int seconds = 30);
  void send(const std::string &text, bool binary = false);
  void close();
  std::vector<std::string> notes;  // every note read so far
  int records = 0;
  // The window as the records so far paint it: colour indices, top row first (empty before the first frame).
  int width = 0, height = 0;
  std::vector<unsigned char> picture;

 private:
  bool read(std::string *message, bool *binary, int seconds);
  void paint(const std::string &record);
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  bool ok_ = false;
};

// The value of a string field "key":"value" in a JSON note (no escapes in the value); "" when missing.
std::string note_field(const std::string &note, const std::string &key);
