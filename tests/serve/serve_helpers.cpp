// Test support for the server: starting tavelin-serve and the clients that talk to it.
#include "serve/serve_helpers.h"
#include <signal.h>                   // for kill, SIGTERM
#include <sys/wait.h>                 // for waitpid, WNOHANG
#include <unistd.h>                   // for fork, pipe, dup2, execve, read, close
#include <boost/beast/http.hpp>       // for http::request, response, read, write
#include <gtest/gtest.h>              // for ADD_FAILURE
#include <algorithm>                  // for std::copy_n
#include <chrono>                     // for std::chrono::seconds
#include <cstdlib>                    // for setenv
#include <filesystem>                 // for std::filesystem::read_symlink, directory_iterator
#include "support/run.h"              // for make_test_home

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Runs one asynchronous operation to its end. Beast's stream timer (expires_after) bounds only
// asynchronous operations, so a server that stops answering ends the wait with a time-out instead of
// hanging the test.
template <class Start>
static beast::error_code run_bounded(asio::io_context &ioc, Start start) {
  // would_block stands until the handler runs, so an operation that never completes counts as an
  // error to the caller.
  beast::error_code result = asio::error::would_block;
  start([&result](beast::error_code ec, auto &&...) { result = ec; });
  // A previous run() leaves the context stopped, so run() would return at once without restart().
  ioc.restart();
  ioc.run();
  return result;
}

// Gives the server its own HOME and TMPDIR and starts it on a loopback port with the token. The
// port and URL are then learned from the first line the server writes to stdout. When that line is
// missing or malformed, url_ is "" and port_ is left as it was.
Served::Served(const std::string &data, const std::vector<std::string> &more) {
  home_ = make_test_home();
  tmp_ = make_temp_dir("serve");
  int out[2];
  if (pipe(out) != 0) return;
  // Port 0 lets the system pick a free port, which the server reports in its first line.
  std::vector<std::string> args = {TAVELIN_SERVE, "--listen", "127.0.0.1:0", "--data", data, "--token", token_};
  args.insert(args.end(), more.begin(), more.end());
  const std::string home = home_, tmp = tmp_;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  // The one line: "Open http://127.0.0.1:PORT/?token=T".
  std::string line;
  char c;
  while (line.size() < 200 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  url_ = line.rfind("Open ", 0) == 0 ? line.substr(5) : "";
  const size_t colon = url_.find(':', 7), slash = url_.find('/', 7);
  if (colon != std::string::npos && slash != std::string::npos)
    port_ = static_cast<unsigned short>(std::stoi(url_.substr(colon + 1, slash - colon - 1)));
}

Served::~Served() {
  // A server still running must end cleanly when stopped: status 0 (a sanitizer's report makes it 23).
  int status = 0;
  // WNOHANG returns 0 only while the child is still running. A server that has already exited is
  // therefore neither signalled nor checked.
  if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ADD_FAILURE() << "tavelin-serve, stopped by SIGTERM, ended with status " << status;
  }
}

// waitpid with WNOHANG also reaps a child that has ended; later checks then fail with -1, which
// still reads as false.
bool Served::running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

// Returns the first entry in tmp_ whose name starts with "tavelin-serve.". The error_code form
// means a missing tmp_ gives "" instead of throwing.
std::string Served::root() const {
  std::error_code ec;
  for (auto &entry : std::filesystem::directory_iterator(tmp_, ec))
    if (entry.path().filename().string().rfind("tavelin-serve.", 0) == 0) return entry.path().string();
  return "";
}

// Opens a new connection for each request, and both the write and the read are bounded by the
// stream's 60 s expiry. If the connection fails, or an error comes before the response header, the
// answer is returned as default-constructed. Exceptions are swallowed.
HttpAnswer http_request(unsigned short port, const std::string &method, const std::string &target,
                        const std::string &body, bool chunked) {
  HttpAnswer answer;
  try {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(60));
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // 11 is Beast's code for HTTP/1.1.
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1");
    request.body() = body;
    // A chunked body is sent as chunks. Otherwise Content-Length is set only for POST.
    if (chunked)
      request.chunked(true);
    else if (method == "POST")
      request.prepare_payload();
    beast::error_code ec = run_bounded(ioc, [&](auto done) { http::async_write(stream, request, done); });
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // 64u << 20 lets bodies of up to 67108864 bytes through.
    parser.body_limit(64u << 20);
    if (!ec) ec = run_bounded(ioc, [&](auto done) { http::async_read(stream, buffer, parser, done); });
    // An error that comes after the header was parsed, such as a cut-off body, still returns the
    // status and the partial body.
    if (ec && !parser.is_header_done()) return answer;
    answer.status = static_cast<int>(parser.get().result_int());
    answer.body = parser.get().body();
    answer.disposition = std::string(parser.get()[http::field::content_disposition]);
  } catch (const std::exception &) {
  }
  return answer;
}

// The connect is synchronous, and only the handshake on /ws?query runs bounded. ok_ is set only
// when the handshake succeeds.
PageClient::PageClient(unsigned short port, const std::string &query) : ws_(ioc_) {
  try {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(60));
    ok_ = !run_bounded(ioc_, [&](auto done) { ws_.async_handshake("127.0.0.1", "/ws?" + query, done); });
  } catch (const std::exception &) {
  }
}

// Each read gets its own deadline. Any error, a time-out included, makes the client unusable from
// then on. Binary messages are also painted into picture.
bool PageClient::read(std::string *message, bool *binary, int seconds) {
  if (!ok_) return false;
  beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(seconds));
  beast::flat_buffer buffer;
  if (run_bounded(ioc_, [&](auto done) { ws_.async_read(buffer, done); })) {
    ok_ = false;
    return false;
  }
  *message = beast::buffers_to_string(buffer.data());
  *binary = ws_.got_binary();
  if (*binary) paint(*message);
  return true;
}

// A frame record's rectangle put into the picture (the header read here on its own, little-endian).
void PageClient::paint(const std::string &record) {
  // The header is seven little-endian 32-bit words, 28 bytes in all. Word 0, which starts with
  // 'F', is not used beyond that check.
  if (record.size() < 28 || record[0] != 'F') return;
  uint32_t f[7];
  for (int i = 0; i < 7; ++i) {
    f[i] = 0;
    // Builds each word from byte 3 down to byte 0. For example, the bytes 00 05 00 00 give 0x500,
    // which is 1280.
    for (int b = 3; b >= 0; --b) f[i] = f[i] << 8 | static_cast<unsigned char>(record[4 * i + b]);
  }
  const uint32_t w = f[1], h = f[2], x = f[3], top = f[4], rw = f[5], rh = f[6];
  // When the window size changes, the picture is reallocated and cleared to zero, so earlier
  // content is lost.
  if (static_cast<int>(w) != width || static_cast<int>(h) != height) {
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    picture.assign(static_cast<size_t>(w) * h, 0);
  }
  // Pixels take one byte each, so the payload must be exactly rw * rh bytes and the rectangle must
  // lie inside the window. For example, with w 1280, x 1200 and rw 100, x + rw is 1300 and the
  // record is rejected.
  if (record.size() != 28 + static_cast<size_t>(rw) * rh || x + rw > w || top + rh > h) {
    ADD_FAILURE() << "a frame record that does not fit its window";
    return;
  }
  // Copies the rectangle one row at a time to offset (top + r) * w + x.
  for (uint32_t r = 0; r < rh; ++r)
    std::copy_n(record.data() + 28 + static_cast<size_t>(r) * rw, rw, picture.begin() + static_cast<long>((top + r) * w + x));
}

// Binary records met on the way are only counted. The first text message is stored in notes and
// returned, and "" means a read failed or timed out.
std::string PageClient::next_note(int seconds) {
  std::string m;
  bool binary = false;
  while (read(&m, &binary, seconds)) {
    if (binary) {
      ++records;
      continue;
    }
    notes.push_back(m);
    return m;
  }
  return "";
}

// Notes that do not match are still kept in notes, but skipped. Each next_note can wait the full
// seconds, so the loop can run past the deadline.
std::string PageClient::wait_note(const std::string &text, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const std::string note = next_note(seconds);
    if (note.empty()) return "";
    if (note.find(text) != std::string::npos) return note;
  }
  return "";
}

// Text notes met on the way are stored in notes. The first binary record is counted and returned.
std::string PageClient::next_record(int seconds) {
  std::string m;
  bool binary = false;
  while (read(&m, &binary, seconds)) {
    if (!binary) {
      notes.push_back(m);
      continue;
    }
    ++records;
    return m;
  }
  return "";
}

// The frame type is set for each message. A failed write makes the client unusable.
void PageClient::send(const std::string &text, bool binary) {
  if (!ok_) return;
  ws_.binary(binary);
  beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
  if (run_bounded(ioc_, [&](auto done) { ws_.async_write(asio::buffer(text), done); })) ok_ = false;
}

// ok_ turns false even when the close handshake fails, so later reads and sends do nothing.
void PageClient::close() {
  if (!ok_) return;
  beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(30));
  run_bounded(ioc_, [&](auto done) { ws_.async_close(websocket::close_code::normal, done); });
  ok_ = false;
}

// Unlike json_field, nothing is unescaped: the raw text up to the next quote is returned.
std::string note_field(const std::string &note, const std::string &key) {
  const std::string start = "\"" + key + "\":\"";
  const size_t at = note.find(start);
  if (at == std::string::npos) return "";
  const size_t from = at + start.size(), end = note.find('"', from);
  return end == std::string::npos ? "" : note.substr(from, end - from);
}
