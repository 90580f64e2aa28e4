// Load of tavelin-serve: many sessions at once, each clicking a reflection in turn with the left and the
// right button; every click must be answered by a picture of the map, and the times from the click to
// that picture are reported as percentiles.
//
//   serve_load [--sessions N] [--clicks N] [--data FILE] [--at X,Y]
//
// Defaults: 30 sessions, 20 clicks each, tests/data/p2_g256.in (grid 256), and the reflection at window
// pixel (X, Y) of that file's strongest reflection on a 1280 x 1024 window. Only 127.0.0.1 is used.
#include <signal.h>                   // for kill, SIGTERM
#include <sys/wait.h>                 // for waitpid
#include <unistd.h>                   // for fork, pipe, dup2, execv, read, close
#include <algorithm>                  // for std::sort
#include <boost/asio.hpp>             // for io_context, tcp
#include <boost/beast/core.hpp>       // for tcp_stream, flat_buffer
#include <boost/beast/websocket.hpp>  // for websocket::stream
#include <chrono>                     // for std::chrono::steady_clock
#include <cstdio>                     // for std::printf, std::fprintf
#include <cstring>                    // for std::memcpy
#include <filesystem>                 // for copy_file, temp_directory_path
#include <mutex>                      // for std::mutex
#include <string>                     // for std::string
#include <thread>                     // for std::thread
#include <vector>                     // for std::vector

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int MAP_LEFT = 1280 * 10 / 28 + 10;  // the map panel begins right of the left column

struct Results {
  std::mutex lock;
  std::vector<double> ms;  // answered clicks
  int unanswered = 0, failed_sessions = 0;
};

// Whether a binary record is a frame whose rectangle reaches into the map panel.
bool map_frame(const std::string &record) {
  if (record.size() < 28 || record[0] != 'F') return false;
  uint32_t x = 0, w = 0;
  std::memcpy(&x, record.data() + 12, 4);
  std::memcpy(&w, record.data() + 20, 4);
  return x + w > static_cast<uint32_t>(MAP_LEFT);
}

// One session on its own loop: records are read all the time; a click is made once the picture has been
// quiet for a while, and answered by the next record that reaches the map panel.
class Session {
 public:
  Session(unsigned short port, const std::string &token, int clicks, int x, int y, Results *results)
      : ws_(ioc_), timer_(ioc_), clicks_(clicks), at_(" " + std::to_string(x) + " " + std::to_string(y)), results_(results) {
    beast::get_lowest_layer(ws_).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws_.handshake("127.0.0.1", "/ws?file=data.in&w=1280&h=1024&token=" + token);
    ws_.text(true);
  }

  void run() {
    read();
    ioc_.run();
  }

 private:
  enum class State { First, Settling, Waiting, Done };
  static constexpr auto QUIET = std::chrono::milliseconds(300);
  static constexpr auto TIMEOUT = std::chrono::seconds(60);

  void read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
      if (ec) {
        finish(state_ != State::Done);
        return;
      }
      const bool map = ws_.got_binary() && map_frame(beast::buffers_to_string(buffer_.data()));
      buffer_.clear();
      last_ = Clock::now();
      if (map && (state_ == State::First || state_ == State::Waiting)) {
        if (state_ == State::Waiting) {
          std::lock_guard<std::mutex> hold(results_->lock);
          results_->ms.push_back(std::chrono::duration<double, std::milli>(last_ - clicked_).count());
        }
        state_ = State::Settling;
        settle();
      }
      read();
    });
  }

  void settle() {
    timer_.expires_at(last_ + QUIET);
    timer_.async_wait([this](beast::error_code ec) {
      if (ec || state_ != State::Settling) return;
      if (Clock::now() - last_ < QUIET) {
        settle();
        return;
      }
      if (done_ == clicks_) {
        state_ = State::Done;
        ws_.async_close(websocket::close_code::normal, [this](beast::error_code) { finish(false); });
        return;
      }
      click();
    });
  }

  // Right, then left: the reflection's sign changes every time, and so does the map.
  void click() {
    const std::string button = done_++ % 2 ? "101" : "103";
    lines_[0] = "d " + button + at_;
    lines_[1] = "u " + button + at_;
    state_ = State::Waiting;
    clicked_ = Clock::now();
    ws_.async_write(asio::buffer(lines_[0]), [this](beast::error_code ec, size_t) {
      if (ec) return finish(true);
      ws_.async_write(asio::buffer(lines_[1]), [this](beast::error_code e, size_t) {
        if (e) finish(true);
      });
    });
    timer_.expires_after(TIMEOUT);
    timer_.async_wait([this](beast::error_code ec) {
      if (!ec && state_ == State::Waiting) finish(true);
    });
  }

  void finish(bool failed) {
    if (finished_) return;
    finished_ = true;
    if (failed) {
      std::lock_guard<std::mutex> hold(results_->lock);
      results_->unanswered += clicks_ - (done_ - (state_ == State::Waiting ? 1 : 0));
      ++results_->failed_sessions;
    }
    state_ = State::Done;
    timer_.cancel();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

  asio::io_context ioc_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  int clicks_, done_ = 0;
  std::string at_;
  std::string lines_[2];
  Results *results_;
  State state_ = State::First;
  bool finished_ = false;
  Clock::time_point last_ = Clock::now(), clicked_;
};

void one_session(unsigned short port, const std::string &token, int clicks, int x, int y, Results *results) {
  try {
    Session session(port, token, clicks, x, y, results);
    session.run();
  } catch (const std::exception &e) {
    std::lock_guard<std::mutex> hold(results->lock);
    ++results->failed_sessions;
    results->unanswered += clicks;
    std::fprintf(stderr, "A session failed: %s\n", e.what());
  }
}

double percentile(const std::vector<double> &sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t i = static_cast<size_t>(p / 100 * (sorted.size() - 1) + 0.5);
  return sorted[i];
}

}  // namespace

int main(int argc, char **argv) {
  int sessions = 30, clicks = 20, x = DEFAULT_X, y = DEFAULT_Y;
  std::string data = std::string(TAVELIN_SOURCE_DIR) + "/tests/data/p2_g256.in";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--sessions") sessions = std::stoi(value);
    else if (name == "--clicks") clicks = std::stoi(value);
    else if (name == "--data") data = value;
    else if (name == "--at") std::sscanf(value.c_str(), "%d,%d", &x, &y);
    else {
      std::fprintf(stderr, "Usage: %s [--sessions N] [--clicks N] [--data FILE] [--at X,Y]\n", argv[0]);
      return 2;
    }
  }
  if (sessions < 1 || sessions > 1000 || clicks < 1 || clicks > 10000) {
    std::fprintf(stderr, "--sessions takes 1 to 1000, --clicks 1 to 10000.\n");
    return 2;
  }
  // A data folder holding the one file, and the server on a free loopback port.
  char folder[] = "/tmp/serve_load.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::filesystem::copy_file(data, std::string(folder) + "/data.in");
  const std::string token = "serve-load-token";
  int out[2];
  if (pipe(out) != 0) return 1;
  const pid_t server = fork();
  if (server == 0) {
    dup2(out[1], 1);
    close(out[0]);
    const std::string most = std::to_string(sessions);
    execl(TAVELIN_SERVE, TAVELIN_SERVE, "--listen", "127.0.0.1:0", "--data", folder, "--token", token.c_str(),
          "--max-sessions", most.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string line;
  for (char c; line.size() < 200 && read(out[0], &c, 1) == 1 && c != '\n';) line += c;
  const size_t colon = line.find(':', 12), slash = line.find('/', 12);
  if (line.rfind("Open http://", 0) != 0 || colon == std::string::npos || slash == std::string::npos) {
    std::fprintf(stderr, "tavelin-serve did not start: \"%s\"\n", line.c_str());
    return 1;
  }
  const auto port = static_cast<unsigned short>(std::stoi(line.substr(colon + 1, slash - colon - 1)));

  Results results;
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < sessions; ++i) threads.emplace_back(one_session, port, token, clicks, x, y, &results);
  for (auto &t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::filesystem::remove_all(folder);

  std::sort(results.ms.begin(), results.ms.end());
  const int asked = sessions * clicks;
  std::printf("%d sessions x %d clicks on %s, click at (%d, %d), %.1f s in all\n", sessions, clicks, data.c_str(), x, y, seconds);
  std::printf("answered %zu of %d clicks; %d unanswered; %d sessions failed\n", results.ms.size(), asked,
              results.unanswered, results.failed_sessions);
  std::printf("click to map picture, ms: p50 %.1f  p90 %.1f  p99 %.1f  max %.1f\n", percentile(results.ms, 50),
              percentile(results.ms, 90), percentile(results.ms, 99), results.ms.empty() ? 0 : results.ms.back());
  return static_cast<int>(results.ms.size()) == asked ? 0 : 1;
}
