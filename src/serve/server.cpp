// The server: one thread, one Asio loop. HTTP requests are answered from the start page, the session
// page, the uploads and the sessions' files; a WebSocket is a session, whose program process draws to
// the page and takes its events. Every name a client sends is looked up in a folder's own listing.
#include "serve/server.h"
#include <sys/wait.h>                  // for waitpid, WNOHANG
#include <unistd.h>                    // for close
#include <array>                       // for std::array
#include <boost/asio.hpp>              // for io_context, tcp, signal_set, steady_timer, posix::stream_descriptor
#include <boost/beast/core.hpp>        // for tcp_stream, flat_buffer
#include <boost/beast/http.hpp>        // for request_parser, response, async_read, async_write
#include <boost/beast/websocket.hpp>   // for websocket::stream, permessage_deflate
#include <chrono>                      // for std::chrono::seconds, steady_clock
#include <csignal>                     // for signal, SIGPIPE, SIGCHLD
#include <cstdio>                      // for std::printf, std::fprintf, std::fflush, std::fopen
#include <cstring>                     // for std::strlen
#include <deque>                       // for std::deque
#include <filesystem>                  // for copy_file, create_directory, remove_all
#include <limits>                      // for std::numeric_limits
#include <map>                         // for std::map
#include <memory>                      // for std::shared_ptr, std::enable_shared_from_this
#include <optional>                    // for std::optional
#include "core/reader.h"               // for MAX_INPUT_BYTES
#include "display/gl/page_protocol.h"  // for decode_page_event, decode_page_record
#include "import/mmcif.h"              // for MAX_CIF_BYTES
#include "import/shelx.h"              // for MAX_HKL_BYTES
#include "serve/folder.h"              // for list_folder, list_data_files, listed, query_value, json_string
#include "serve/pages.h"               // for start_page, session_page
#include "serve/process.h"             // for start_program, kill_program

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

namespace {

constexpr int MAX_CONNECTIONS_PER_CLIENT = 128;  // open connections of one address; more are closed at once
constexpr int MAX_CONNECTIONS = 1024;
constexpr auto REQUEST_TIME = std::chrono::seconds(30);  // to send a whole request
constexpr size_t MAX_EVENT_BACKLOG = 64 * 1024;  // event bytes waiting for the program; more are dropped
constexpr size_t MAX_OUTPUT_KEPT = 16 * 1024;    // the tail of what the program writes, for its refusal
constexpr unsigned long MAX_MTZ_UPLOAD = 256ul << 20;
constexpr int MAX_BAD_MESSAGES = 100;
constexpr unsigned long MAX_DRAINED = 512ul << 20;  // bytes read and dropped after a refusal, at most  // a page that sends more messages that are no events is closed

class Server;

// Constant time, so that the answer's time tells nothing of how much of a guess was right.
bool same_token(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

std::string url_encode(const std::string &text) {
  std::string s;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_') {
      s += static_cast<char>(c);
    } else {
      const char *hex = "0123456789ABCDEF";
      s += '%';
      s += hex[c >> 4];
      s += hex[c & 15];
    }
  }
  return s;
}

// The largest file of this name that the program reads (0: a name it does not read).
unsigned long upload_cap(const std::string &name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  auto ends = [&](const char *e) { return lower.size() >= std::strlen(e) && lower.compare(lower.size() - std::strlen(e), std::string::npos, e) == 0; };
  if (ends(".in")) return MAX_INPUT_BYTES;
  if (ends(".hkl")) return MAX_HKL_BYTES;
  if (ends(".cif")) return MAX_CIF_BYTES;
  if (ends(".mtz")) return MAX_MTZ_UPLOAD;
  return 0;
}

std::string size_text(unsigned long bytes) {
  return bytes >= (1ul << 30) ? std::to_string(bytes >> 30) + " GB" : std::to_string(bytes >> 20) + " MB";
}

struct Upload {
  std::string folder, name;
};

class PageSession;

// The connections open, in all and per client address. Each connection holds them too and counts itself
// off at its end, which may come after the server's: handlers still queued when the server stops are
// destroyed with the io_context, and it outlives the server.
struct ConnectionCounts {
  std::map<std::string, int> per_client;
  int all = 0;
};

class Server {
 public:
  Server(asio::io_context &ioc, const ServerSetup &setup) : ioc_(ioc), setup_(setup), acceptor_(ioc), children_(ioc, SIGCHLD) {}

  bool listen(std::string *why);
  void start() {
    accept();
    reap();
  }
  void stop_all();

  asio::io_context &ioc_;
  const ServerSetup &setup_;
  tcp::acceptor acceptor_;
  asio::signal_set children_;
  std::map<std::string, std::shared_ptr<PageSession>> sessions_;
  std::map<std::string, Upload> uploads_;
  std::deque<std::string> upload_order_;
  std::shared_ptr<ConnectionCounts> counts_ = std::make_shared<ConnectionCounts>();
  std::map<pid_t, std::string> dying_;         // ended sessions' processes, and the folder to remove after them
  std::map<pid_t, PageSession *> running_;     // processes of live sessions
  long next_id_ = 0;

  std::string fresh_id();
  void forget_upload(const std::string &id);

 private:
  void accept();
  void reap();
};

// One WebSocket page and its program.
class PageSession : public std::enable_shared_from_this<PageSession> {
 public:
  PageSession(Server &server, tcp::socket socket)
      : server_(server), ws_(std::move(socket)), events_(server.ioc_), frames_(server.ioc_), output_(server.ioc_),
        timer_(server.ioc_) {}

  void accept(http::request<http::string_body> request, std::string input_folder, std::string input_name,
              std::string upload_id, int width, int height);
  void end();
  // The session's own files, less what it was given.
  std::vector<FolderEntry> outputs() const {
    std::vector<FolderEntry> files;
    for (auto &e : list_folder(folder_))
      if (!listed(inputs_, e.name)) files.push_back(e);
    return files;
  }
  void reaped() { pid_ = -1; }

  std::string id_, folder_;

 private:
  void start();
  void refuse(const std::string &note);
  void send(std::string message, bool binary);
  void write_next();
  void read_page();
  void read_frame();
  void read_output();
  void write_events();
  void tick();
  void check_ended();

  Server &server_;
  websocket::stream<beast::tcp_stream> ws_;
  std::string input_folder_, input_name_, upload_id_;
  int width_ = 1280, height_ = 1024;
  std::vector<FolderEntry> inputs_;
  pid_t pid_ = -1;
  bool registered_ = false, ended_ = false, shown_ = false, program_ended_ = false;
  bool frames_eof_ = false, output_eof_ = false, frames_paused_ = false, warned_ = false;
  int bad_messages_ = 0, frames_queued_ = 0;
  asio::posix::stream_descriptor events_, frames_, output_;
  asio::steady_timer timer_;
  std::deque<std::pair<std::shared_ptr<std::string>, bool>> queue_;
  bool writing_ = false;
  beast::flat_buffer incoming_;
  std::array<unsigned char, PAGE_RECORD_HEADER> header_{};
  std::shared_ptr<std::string> record_;
  std::string output_text_;
  std::array<char, 4096> chunk_{};
  std::string events_waiting_, events_sending_;
  std::string files_note_;
  std::chrono::steady_clock::time_point last_event_ = std::chrono::steady_clock::now();
};

// One HTTP connection: requests read and answered in turn, until it closes or becomes a session.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server &server, tcp::socket socket, std::string client)
      : server_(server), counts_(server.counts_), stream_(std::move(socket)), client_(std::move(client)) {}
  ~Connection() {
    --counts_->all;
    if (--counts_->per_client[client_] <= 0) counts_->per_client.erase(client_);
  }
  void read();

 private:
  void on_header(beast::error_code ec);
  void on_request(beast::error_code ec);
  void on_upload(beast::error_code ec);
  void handle(http::request<http::string_body> &request);
  void answer(http::status status, std::string body, const char *type = "text/plain; charset=utf-8", bool close = false);
  void drain();
  void download(const std::shared_ptr<PageSession> &session, const std::string &name);

  Server &server_;
  std::shared_ptr<ConnectionCounts> counts_;
  beast::tcp_stream stream_;
  std::string client_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> header_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::request_parser<http::file_body>> upload_;
  std::string upload_id_, upload_name_;
  unsigned long upload_cap_ = 0;
  unsigned long drained_ = 0;
};

bool Server::listen(std::string *why) {
  beast::error_code ec;
  const auto address = asio::ip::make_address(setup_.options.address, ec);
  if (ec) return *why = "Not an address: \"" + setup_.options.address + "\".", false;
  const tcp::endpoint endpoint(address, setup_.options.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return *why = "Cannot listen on " + setup_.options.address + ":" + std::to_string(setup_.options.port) + ": " + ec.message() + ".", false;
  return true;
}

std::string Server::fresh_id() {
  // The counter makes it unique; the token's bytes mixed in make it unguessable to others.
  std::array<unsigned char, 8> bytes{};
  std::FILE *random = std::fopen("/dev/urandom", "rb");
  if (random) {
    if (std::fread(bytes.data(), 1, bytes.size(), random) != bytes.size()) bytes = {};
    std::fclose(random);
  }
  std::string id = std::to_string(++next_id_) + "-";
  for (unsigned char b : bytes) {
    const char *hex = "0123456789abcdef";
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

void Server::forget_upload(const std::string &id) {
  auto it = uploads_.find(id);
  if (it == uploads_.end()) return;
  std::error_code ec;
  fs::remove_all(it->second.folder, ec);
  uploads_.erase(it);
  for (auto o = upload_order_.begin(); o != upload_order_.end(); ++o)
    if (*o == id) {
      upload_order_.erase(o);
      break;
    }
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      beast::error_code remote_ec;
      const auto remote = socket.remote_endpoint(remote_ec);
      const std::string client = remote_ec ? "?" : remote.address().to_string();
      ConnectionCounts &counts = *counts_;
      if (counts.all >= MAX_CONNECTIONS || counts.per_client[client] >= MAX_CONNECTIONS_PER_CLIENT) {
        // A flood from one address: closed at once, and the others go on.
        if (counts.per_client[client] == 0) counts.per_client.erase(client);
        socket.close(remote_ec);
      } else {
        ++counts.all;
        ++counts.per_client[client];
        std::make_shared<Connection>(*this, std::move(socket), client)->read();
      }
    }
    accept();
  });
}

void Server::reap() {
  children_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
      auto dying = dying_.find(pid);
      if (dying != dying_.end()) {
        std::error_code remove_ec;
        fs::remove_all(dying->second, remove_ec);
        dying_.erase(dying);
      }
      auto running = running_.find(pid);
      if (running != running_.end()) {
        running->second->reaped();
        running_.erase(running);
      }
    }
    reap();
  });
}

void Server::stop_all() {
  beast::error_code ec;
  acceptor_.close(ec);
  children_.cancel(ec);
  auto sessions = sessions_;
  for (auto &s : sessions) s.second->end();
  for (auto &d : dying_) waitpid(d.first, nullptr, 0);
  dying_.clear();
  std::error_code remove_ec;
  fs::remove_all(setup_.root, remove_ec);
}

void Connection::read() {
  header_.emplace();
  header_->header_limit(8 * 1024);
  header_->body_limit(std::numeric_limits<std::uint64_t>::max());  // set for the body once the target is known
  stream_.expires_after(REQUEST_TIME);
  http::async_read_header(stream_, buffer_, *header_,
                          [self = shared_from_this()](beast::error_code ec, size_t) { self->on_header(ec); });
}

void Connection::answer(http::status status, std::string body, const char *type, bool close) {
  auto response = std::make_shared<http::response<http::string_body>>(status, 11);
  response->set(http::field::content_type, type);
  response->set(http::field::cache_control, "no-store");
  response->set("X-Content-Type-Options", "nosniff");
  response->body() = std::move(body);
  response->keep_alive(!close);
  response->prepare_payload();
  http::async_write(stream_, *response, [self = shared_from_this(), response, close](beast::error_code ec, size_t) {
    if (ec) return;
    if (close) {
      // The client may still be sending (an upload past the cap): what it sends is read and dropped until
      // it closes, so that it reads the answer rather than a reset.
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      self->stream_.expires_after(REQUEST_TIME);
      self->drained_ = 0;
      self->drain();
      return;
    }
    self->read();
  });
}

void Connection::drain() {
  buffer_.consume(buffer_.size());
  stream_.async_read_some(buffer_.prepare(64 * 1024), [self = shared_from_this()](beast::error_code ec, size_t n) {
    self->drained_ += n;
    if (ec || self->drained_ > MAX_DRAINED) return;
    self->drain();
  });
}

void Connection::on_header(beast::error_code ec) {
  if (ec) {
    // A request that is no HTTP gets its answer; a closed or silent connection is let go.
    if (ec != http::error::end_of_stream && ec != beast::error::timeout && ec != asio::error::connection_reset &&
        ec != asio::error::eof)
      answer(http::status::bad_request, "Bad request.\n", "text/plain; charset=utf-8", true);
    return;
  }
  const auto &request = header_->get();
  const std::string target(request.target());
  const size_t mark = target.find('?');
  const std::string path = target.substr(0, mark), query = mark == std::string::npos ? "" : target.substr(mark + 1);
  std::string token;
  if (!query_value(query, "token", &token) || !same_token(token, server_.setup_.options.token)) {
    answer(http::status::forbidden, "", "text/plain; charset=utf-8", true);
    return;
  }
  if (request.method() == http::verb::post && path == "/upload") {
    std::string name;
    if (!query_value(query, "name", &name) || !upload_name_ok(name)) {
      answer(http::status::bad_request,
             "A data file's name is 1 to 100 letters, digits, '.', '-' or '_' and ends in .in, .mtz, .hkl or .cif.\n", "text/plain; charset=utf-8", true);
      return;
    }
    upload_cap_ = upload_cap(name);
    // A length past the cap is refused here; a chunked body is stopped at the cap as it comes.
    const auto length = header_->content_length();
    if (length && *length > upload_cap_) {
      answer(http::status::payload_too_large, name + " is larger than " + size_text(upload_cap_) + ", the most the program reads of such a file.\n", "text/plain; charset=utf-8", true);
      return;
    }
    // Too many waiting uploads: the oldest goes.
    while (server_.upload_order_.size() >= static_cast<size_t>(2 * server_.setup_.options.max_sessions))
      server_.forget_upload(server_.upload_order_.front());
    upload_id_ = server_.fresh_id();
    upload_name_ = name;
    const std::string folder = server_.setup_.root + "/uploads/" + upload_id_;
    std::error_code fs_ec;
    fs::create_directories(folder, fs_ec);
    upload_.emplace(std::move(*header_));
    upload_->body_limit(upload_cap_);
    beast::error_code open_ec;
    upload_->get().body().open((folder + "/" + name).c_str(), beast::file_mode::write_new, open_ec);
    if (fs_ec || open_ec) {
      fs::remove_all(folder, fs_ec);
      answer(http::status::internal_server_error, "The file could not be stored.\n", "text/plain; charset=utf-8", true);
      return;
    }
    server_.uploads_[upload_id_] = {folder, name};
    server_.upload_order_.push_back(upload_id_);
    stream_.expires_after(std::chrono::minutes(10));
    http::async_read(stream_, buffer_, *upload_, [self = shared_from_this()](beast::error_code e, size_t) { self->on_upload(e); });
    return;
  }
  parser_.emplace(std::move(*header_));
  parser_->body_limit(4096);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code e, size_t) { self->on_request(e); });
}

void Connection::on_upload(beast::error_code ec) {
  beast::error_code close_ec;
  upload_->get().body().file().close(close_ec);
  if (ec || close_ec || !upload_->is_done()) {
    const bool too_large = ec == http::error::body_limit;
    server_.forget_upload(upload_id_);
    if (too_large)
      answer(http::status::payload_too_large, upload_name_ + " is larger than " + size_text(upload_cap_) + ", the most the program reads of such a file.\n", "text/plain; charset=utf-8", true);
    return;
  }
  answer(http::status::ok, "{\"upload\":" + json_string(upload_id_) + "}", "application/json");
}

void Connection::on_request(beast::error_code ec) {
  if (ec) {
    if (ec == http::error::body_limit) answer(http::status::payload_too_large, "Request too large.\n", "text/plain; charset=utf-8", true);
    return;
  }
  auto request = parser_->release();
  handle(request);
}

void Connection::handle(http::request<http::string_body> &request) {
  const std::string target(request.target());
  const size_t mark = target.find('?');
  const std::string path = target.substr(0, mark), query = mark == std::string::npos ? "" : target.substr(mark + 1);
  const auto &options = server_.setup_.options;
  if (request.method() != http::verb::get) {
    answer(http::status::method_not_allowed, "Method not allowed.\n");
    return;
  }
  // The data file or upload a session page or session names, checked against the listing.
  std::string file, upload, source, input_folder, input_name;
  if (query_value(query, "file", &file)) {
    if (listed(list_data_files(server_.setup_.data), file)) {
      source = "file=" + url_encode(file);
      input_folder = server_.setup_.data;
      input_name = file;
    }
  } else if (query_value(query, "upload", &upload)) {
    auto it = server_.uploads_.find(upload);
    if (it != server_.uploads_.end()) {
      source = "upload=" + url_encode(upload);
      input_folder = it->second.folder;
      input_name = it->second.name;
    }
  }
  if (path == "/") {
    answer(http::status::ok, start_page(options.token, list_data_files(server_.setup_.data), static_cast<int>(server_.sessions_.size()), options.max_sessions),
           "text/html; charset=utf-8");
  } else if (path == "/session" && !source.empty()) {
    answer(http::status::ok, session_page(options.token, source), "text/html; charset=utf-8");
  } else if (path == "/ws" && websocket::is_upgrade(request) && !source.empty()) {
    std::string w, h;
    long width = 1280, height = 1024;
    if (query_value(query, "w", &w) && query_value(query, "h", &h) && w.size() <= 5 && h.size() <= 5 &&
        w.find_first_not_of("0123456789") == std::string::npos && h.find_first_not_of("0123456789") == std::string::npos &&
        !w.empty() && !h.empty()) {
      width = std::stol(w);
      height = std::stol(h);
    }
    width = width < 800 ? 800 : width > 3840 ? 3840 : width;
    height = height < 600 ? 600 : height > 2400 ? 2400 : height;
    stream_.expires_never();
    auto session = std::make_shared<PageSession>(server_, stream_.release_socket());
    session->accept(std::move(request), input_folder, input_name, upload, static_cast<int>(width), static_cast<int>(height));
  } else if (path.rfind("/files/", 0) == 0) {
    const size_t slash = path.find('/', 7);
    std::string id, name;
    auto session = server_.sessions_.end();
    if (slash != std::string::npos && percent_decode(path.substr(7, slash - 7), &id) &&
        percent_decode(path.substr(slash + 1), &name))
      session = server_.sessions_.find(id);
    if (session == server_.sessions_.end() || !listed(session->second->outputs(), name)) {
      answer(http::status::not_found, "Not found.\n");
      return;
    }
    download(session->second, name);
  } else {
    answer(http::status::not_found, "Not found.\n");
  }
}

void Connection::download(const std::shared_ptr<PageSession> &session, const std::string &name) {
  http::response<http::file_body> response{http::status::ok, 11};
  beast::error_code ec;
  response.body().open((session->folder_ + "/" + name).c_str(), beast::file_mode::scan, ec);
  if (ec) {
    answer(http::status::not_found, "Not found.\n");
    return;
  }
  response.set(http::field::content_type, "application/octet-stream");
  // The name as the header may carry it: the program's own names pass unchanged.
  std::string plain = name;
  for (char &c : plain)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_')) c = '_';
  response.set(http::field::content_disposition, "attachment; filename=\"" + plain + "\"");
  response.set(http::field::cache_control, "no-store");
  response.prepare_payload();
  auto shared = std::make_shared<http::response<http::file_body>>(std::move(response));
  http::async_write(stream_, *shared, [self = shared_from_this(), shared](beast::error_code e, size_t) {
    if (e) return;
    self->read();
  });
}

void PageSession::accept(http::request<http::string_body> request, std::string input_folder, std::string input_name,
                         std::string upload_id, int width, int height) {
  input_folder_ = std::move(input_folder);
  input_name_ = std::move(input_name);
  upload_id_ = std::move(upload_id);
  width_ = width;
  height_ = height;
  websocket::permessage_deflate deflate;
  deflate.server_enable = true;
  deflate.compLevel = 1;  // the pictures are mostly runs of one colour: the fastest level does nearly as well
  ws_.set_option(deflate);
  ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(30), std::chrono::seconds(60), true});
  ws_.read_message_max(256);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->read_page();
    if (static_cast<int>(self->server_.sessions_.size()) >= self->server_.setup_.options.max_sessions)
      self->refuse("{\"t\":\"wait\",\"most\":" + std::to_string(self->server_.setup_.options.max_sessions) + "}");
    else
      self->start();
  });
}

// Tells the page why there is no session, and closes.
void PageSession::refuse(const std::string &note) {
  ended_ = true;
  send(note, false);
  send("", false);  // the close, after the note
}

void PageSession::start() {
  id_ = server_.fresh_id();
  folder_ = server_.setup_.root + "/sessions/" + id_;
  server_.sessions_[id_] = shared_from_this();
  registered_ = true;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // The data file, and the signs beside it that K checks against, are the session's own copies: the
  // program writes its files beside its data.
  const std::string stem = input_name_.substr(0, input_name_.rfind('.'));
  for (const auto &name : {input_name_, stem + ".signs"}) {
    std::error_code copy_ec;
    if (name == input_name_ || listed(list_folder(input_folder_), name)) {
      fs::copy_file(input_folder_ + "/" + name, folder_ + "/" + name, copy_ec);
      if (!copy_ec) inputs_.push_back({name, 0});
    }
  }
  if (!upload_id_.empty()) server_.forget_upload(upload_id_);
  ProgramProcess process;
  std::string why;
  if (ec || inputs_.empty() ||
      !start_program(server_.setup_.program, {input_name_}, folder_, width_, height_, ProcessLimits{}, &process, &why)) {
    send("{\"t\":\"ended\",\"shown\":false,\"text\":" + json_string("The program could not be started: " + (why.empty() ? std::string("no working folder") : why)) + "}", false);
    end();
    return;
  }
  pid_ = process.pid;
  server_.running_[pid_] = this;
  events_.assign(process.events);
  frames_.assign(process.frames);
  output_.assign(process.output);
  send("{\"t\":\"start\",\"id\":" + json_string(id_) + ",\"file\":" + json_string(input_name_) + "}", false);
  read_frame();
  read_output();
  tick();
}

void PageSession::send(std::string message, bool binary) {
  queue_.emplace_back(std::make_shared<std::string>(std::move(message)), binary);
  if (!writing_) write_next();
}

// One message at a time; an empty text is the close.
void PageSession::write_next() {
  if (queue_.empty()) return;
  writing_ = true;
  const std::shared_ptr<std::string> message = queue_.front().first;
  const bool binary = queue_.front().second;
  if (!binary && message->empty()) {
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) { self->end(); });
    return;
  }
  ws_.binary(binary);
  ws_.async_write(asio::buffer(*message), [self = shared_from_this(), message, binary](beast::error_code ec, size_t) {
    self->writing_ = false;
    self->queue_.pop_front();
    if (ec) {
      self->end();
      return;
    }
    if (binary && --self->frames_queued_ < 2 && self->frames_paused_) {
      self->frames_paused_ = false;
      self->read_frame();
    }
    self->write_next();
  });
}

void PageSession::read_page() {
  ws_.async_read(incoming_, [self = shared_from_this()](beast::error_code ec, size_t) {
    if (ec) {
      self->end();
      return;
    }
    const std::string text = beast::buffers_to_string(self->incoming_.data());
    self->incoming_.consume(self->incoming_.size());
    PageEvent event;
    if (self->ws_.got_text() && decode_page_event(text, &event)) {
      self->last_event_ = std::chrono::steady_clock::now();
      if (!self->program_ended_ && self->pid_ > 0) {
        if (self->events_waiting_.size() + self->events_sending_.size() < MAX_EVENT_BACKLOG) {
          self->events_waiting_ += encode_page_event(event);
          self->write_events();
        } else if (!self->warned_) {
          self->warned_ = true;
          self->send("{\"t\":\"error\",\"text\":\"Too many events at once: some were dropped.\"}", false);
        }
      }
    } else if (++self->bad_messages_ > MAX_BAD_MESSAGES) {
      self->end();
      return;
    } else {
      self->send("{\"t\":\"error\",\"text\":\"Not an event: the page and the server do not agree.\"}", false);
    }
    self->read_page();
  });
}

void PageSession::write_events() {
  if (!events_sending_.empty() || events_waiting_.empty() || !events_.is_open()) return;
  events_sending_.swap(events_waiting_);
  asio::async_write(events_, asio::buffer(events_sending_), [self = shared_from_this()](beast::error_code ec, size_t) {
    self->events_sending_.clear();
    if (ec) return;  // the program has gone: its end shows on the other pipes
    self->write_events();
  });
}

void PageSession::read_frame() {
  asio::async_read(frames_, asio::buffer(header_), [self = shared_from_this()](beast::error_code ec, size_t) {
    PageMessage record;
    size_t payload = 0;
    if (ec || !decode_page_record(self->header_.data(), &record, &payload)) {
      // The end of the program, or a record that is none: the picture stops either way.
      self->frames_eof_ = true;
      self->check_ended();
      return;
    }
    self->record_ = std::make_shared<std::string>(reinterpret_cast<const char *>(self->header_.data()), PAGE_RECORD_HEADER);
    self->record_->resize(PAGE_RECORD_HEADER + payload);
    asio::async_read(self->frames_, asio::buffer(self->record_->data() + PAGE_RECORD_HEADER, payload),
                     [self](beast::error_code e, size_t) {
                       if (e) {
                         self->frames_eof_ = true;
                         self->check_ended();
                         return;
                       }
                       if (self->record_->compare(0, 1, "F") == 0) self->shown_ = true;
                       ++self->frames_queued_;
                       self->send(std::move(*self->record_), true);
                       if (self->frames_queued_ < 2)
                         self->read_frame();
                       else
                         self->frames_paused_ = true;
                     });
  });
}

void PageSession::read_output() {
  output_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](beast::error_code ec, size_t n) {
    if (ec) {
      self->output_eof_ = true;
      self->check_ended();
      return;
    }
    self->output_text_.append(self->chunk_.data(), n);
    if (self->output_text_.size() > MAX_OUTPUT_KEPT) self->output_text_.erase(0, self->output_text_.size() - MAX_OUTPUT_KEPT);
    self->read_output();
  });
}

void PageSession::check_ended() {
  if (!frames_eof_ || !output_eof_ || program_ended_ || ended_) return;
  program_ended_ = true;
  // Its messages before the window, trimmed of the blank lines around them.
  std::string text = output_text_;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const size_t first = text.find_first_not_of("\n ");
  text = first == std::string::npos ? "" : text.substr(first);
  send("{\"t\":\"ended\",\"shown\":" + std::string(shown_ ? "true" : "false") + ",\"text\":" + json_string(text) + "}", false);
}

// Once a second: the session's files to the page when they changed, and the idle limit.
void PageSession::tick() {
  if (ended_) return;
  std::string note = "{\"t\":\"files\",\"files\":[";
  for (const auto &f : outputs()) note += "{\"name\":" + json_string(f.name) + ",\"size\":" + std::to_string(f.size) + "},";
  if (note.back() == ',') note.pop_back();
  note += "]}";
  if (note != files_note_) {
    files_note_ = note;
    send(note, false);
  }
  if (std::chrono::steady_clock::now() - last_event_ > std::chrono::seconds(server_.setup_.options.idle_seconds)) {
    send("{\"t\":\"error\",\"text\":\"The session has ended after " + std::to_string(server_.setup_.options.idle_seconds / 60) +
             " idle minutes.\"}",
         false);
    send("", false);
    return;
  }
  timer_.expires_after(std::chrono::seconds(1));
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    if (!ec) self->tick();
  });
}

void PageSession::end() {
  const auto keep = shared_from_this();  // the map's hold on this session goes below
  if (registered_) {
    registered_ = false;
    server_.sessions_.erase(id_);
    beast::error_code ec;
    timer_.cancel();
    events_.close(ec);
    frames_.close(ec);
    output_.close(ec);
    if (pid_ > 0) {
      kill_program(pid_);
      server_.running_.erase(pid_);
      server_.dying_[pid_] = folder_;  // removed once the process is gone
    } else {
      std::error_code remove_ec;
      fs::remove_all(folder_, remove_ec);
    }
    pid_ = -1;
  }
  ended_ = true;
  if (ws_.is_open()) {
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
  }
}

}  // namespace

int run_server(const ServerSetup &setup) {
  asio::io_context ioc(1);
  Server server(ioc, setup);
  std::string why;
  std::error_code ec;
  fs::create_directories(setup.root + "/sessions", ec);
  fs::create_directories(setup.root + "/uploads", ec);
  if (!server.listen(&why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    fs::remove_all(setup.root, ec);
    return 1;
  }
  const auto endpoint = server.acceptor_.local_endpoint();
  const auto address = endpoint.address();
  if (!address.is_loopback())
    std::fprintf(stderr, "Warning: listening on %s, which other machines can reach: anyone there with the token can use the workbench.\n",
                 address.to_string().c_str());
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  std::printf("Open http://%s:%u/?token=%s\n", host.c_str(), endpoint.port(), setup.options.token.c_str());
  std::fflush(stdout);
  asio::signal_set stop(ioc, SIGINT, SIGTERM);
  stop.async_wait([&](beast::error_code, int) {
    server.stop_all();
    ioc.stop();
  });
  signal(SIGPIPE, SIG_IGN);
  server.start();
  ioc.run();
  return 0;
}
