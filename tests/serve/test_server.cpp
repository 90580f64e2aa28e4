// The server from outside, over loopback: the token, names that try to leave the two folders, uploads,
// the session's program and its files, malformed input and floods.
#include <gtest/gtest.h>  // for TEST, EXPECT_EQ
#include <unistd.h>                    // for symlink, usleep
#include <algorithm>                   // for std::min, std::max
#include <array>                       // for std::array
#include <boost/asio.hpp>              // for tcp::socket
#include <filesystem>                  // for copy_file, exists, create_directory
#include "serve/serve_helpers.h"       // for Served, http_request, PageClient, note_field
#include "support/run.h"               // for make_temp_dir, data_path, write_file, read_file, read_snapshot

namespace {

// A data folder: one small reflection file with its signs, a link that leads out, a folder, a text file.
std::string data_folder() {
  const std::string dir = make_temp_dir("data");
  std::filesystem::copy_file(data_path("p2_g64.in"), dir + "/p2_g64.in");
  std::filesystem::copy_file(data_path("p2_g64.signs"), dir + "/p2_g64.signs");
  write_file(dir + "/broken.in", "this is no reflection file\n");
  write_file(dir + "/notes.txt", "not data\n");
  std::filesystem::create_directory(dir + "/inner.in");
  EXPECT_EQ(symlink("/etc/passwd", (dir + "/passwd.in").c_str()), 0);
  return dir;
}

std::string with_token(const Served &s, const std::string &target) {
  return target + (target.find('?') == std::string::npos ? "?" : "&") + "token=" + s.token();
}

// A session on the file, its start note read; the id in *id.
std::unique_ptr<PageClient> open_session(const Served &s, const std::string &source, std::string *id) {
  auto page = std::make_unique<PageClient>(s.port(), source + "&token=" + s.token());
  const std::string start = page->wait_note("\"t\":\"start\"");
  *id = note_field(start, "id");
  return page;
}

}  // namespace

TEST(Serve, TheLineAndTheStartPage) {
  const std::string data = data_folder();
  Served s(data);
  ASSERT_EQ(s.url(), "http://127.0.0.1:" + std::to_string(s.port()) + "/?token=" + s.token());
  const HttpAnswer page = http_request(s.port(), "GET", with_token(s, "/"));
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("/session?file=p2_g64.in&amp;token=" + s.token()), std::string::npos);
  EXPECT_NE(page.body.find("broken.in"), std::string::npos);
  // Not data, not a plain file, or leading out: not listed.
  for (const char *hidden : {"notes.txt", "inner.in", "passwd.in", "p2_g64.signs"})
    EXPECT_EQ(page.body.find(hidden), std::string::npos) << hidden;
}

TEST(Serve, WithoutTheRightTokenNothingIsShown) {
  Served s(data_folder());
  for (const std::string &target : std::vector<std::string>{"/", "/?token=", "/?token=wrong", "/?token=" + s.token() + "x",
                                   "/session?file=p2_g64.in", "/files/1-0/tavelin.ps_1?token=nope",
                                   "/?TOKEN=" + s.token(), "/?token=" + s.token().substr(1)}) {
    const HttpAnswer a = http_request(s.port(), "GET", target);
    EXPECT_EQ(a.status, 403) << target;
    EXPECT_EQ(a.body, "") << target;
  }
  PageClient page(s.port(), "file=p2_g64.in&token=wrong");
  EXPECT_FALSE(page.ok());
}

TEST(Serve, NamesOutsideTheTwoFoldersAreNeverServed) {
  Served s(data_folder());
  std::string id;
  auto page = open_session(s, "file=p2_g64.in", &id);
  ASSERT_FALSE(id.empty());
  // The program's files only: given the session's own copy of the data, nothing else.
  for (const std::string &name : std::vector<std::string>{"..%2Fp2_g64.in", "%2e%2e/%2e%2e/p2_g64.in", "..", "%2e%2e", "%2Fetc%2Fpasswd",
                                 "/etc/passwd", "p2_g64.in", "p2_g64.signs", "p2_g64.in%00", "%00", "",
                                 "tavelin.ps_1"}) {
    const HttpAnswer a = http_request(s.port(), "GET", with_token(s, "/files/" + id + "/" + name));
    EXPECT_EQ(a.status, 404) << name;
  }
  for (const std::string &source : std::vector<std::string>{"..%2Fp2_g64.in", "%2e%2e%2fp2_g64.in", "%2Fetc%2Fpasswd", "/etc/passwd",
                                   "passwd.in", "inner.in", "notes.txt", "p2_g64.in%00", "p2_g64.in%00.in",
                                   "p2_g64.signs", "%zz"}) {
    EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/session?file=" + source)).status, 404) << source;
    PageClient other(s.port(), "file=" + source + "&token=" + s.token());
    EXPECT_FALSE(other.ok()) << source;
  }
  EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/files/../../etc/passwd")).status, 404);
  EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/files/" + id + "%2F..%2F..%2Fsessions/p2_g64.in")).status, 404);
}

TEST(Serve, ASessionDrawsTakesClicksAndOffersItsFiles) {
  Served s(data_folder());
  std::string id;
  auto page = open_session(s, "file=p2_g64.in&w=1280&h=1024", &id);
  ASSERT_FALSE(id.empty());
  // The colours, then the whole window.
  const std::string colours = page->next_record();
  ASSERT_EQ(colours.size(), 28u + 768);
  EXPECT_EQ(colours[0], 'C');
  std::string frame = page->next_record();
  ASSERT_GE(frame.size(), 28u);
  EXPECT_EQ(frame[0], 'F');
  // PS at (370, 5) in the control bar writes the numbered set, which the page is told of and may fetch.
  page->send("m 370 5");
  page->send("d 103 370 5");
  page->send("u 103 370 5");
  ASSERT_NE(page->wait_note("tavelin.ps_1"), "");
  const HttpAnswer ps = http_request(s.port(), "GET", with_token(s, "/files/" + id + "/tavelin.ps_1"));
  ASSERT_EQ(ps.status, 200);
  EXPECT_EQ(ps.body.rfind("%!PS", 0), 0u);
  EXPECT_EQ(ps.disposition, "attachment; filename=\"tavelin.ps_1\"");
  // The session's folder goes with its page.
  const std::string folder = s.root() + "/sessions/" + id;
  EXPECT_TRUE(std::filesystem::exists(folder + "/tavelin.ps_1"));
  page->close();
  for (int i = 0; i < 100 && std::filesystem::exists(folder); ++i) usleep(50000);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/files/" + id + "/tavelin.ps_1")).status, 404);
}

TEST(Serve, TheChangedRectanglesAddUpToTheWindow) {
  Served s(data_folder());
  std::string id;
  auto page = open_session(s, "file=p2_g64.in&w=1000&h=700", &id);
  ASSERT_FALSE(id.empty());
  // A sign (the map drawn again), then W: the program's own picture of its window.
  page->send("d 103 200 200");
  page->send("u 103 200 200");
  page->send("d 16 0 0");
  page->send("u 16 0 0");
  ASSERT_NE(page->wait_note("window_1.png"), "");
  const HttpAnswer png = http_request(s.port(), "GET", with_token(s, "/files/" + id + "/window_1.png"));
  ASSERT_EQ(png.status, 200);
  const std::string path = make_temp_dir("window") + "/window_1.png";
  write_file(path, png.body);
  const Snapshot window = read_snapshot(path);
  ASSERT_EQ(window.width, 1000);
  ASSERT_EQ(window.height, 700);
  ASSERT_EQ(page->width, 1000);
  ASSERT_EQ(page->height, 700);
  // The map panel (right of the left column, whose message area W itself writes to afterwards, and below
  // the header band, whose figures may come after) is the same.
  int differ = 0, lo = 9999, hi = -1, left = 9999, right = -1;
  for (int row = 70; row < 700; ++row)
    for (int x = 470; x < 1000; ++x)
      if (window.index[static_cast<size_t>(row) * 1000 + x] != page->picture[static_cast<size_t>(row) * 1000 + x]) {
        ++differ;
        lo = std::min(lo, row), hi = std::max(hi, row), left = std::min(left, x), right = std::max(right, x);
      }
  EXPECT_EQ(differ, 0) << "rows " << lo << ".." << hi << ", columns " << left << ".." << right;
}

TEST(Serve, MalformedMessagesAndFloodsLeaveTheSessionWorking) {
  Served s(data_folder());
  std::string id;
  auto page = open_session(s, "file=p2_g64.in", &id);
  ASSERT_FALSE(id.empty());
  page->send("d 103 370");
  EXPECT_NE(page->wait_note("Not an event"), "");
  page->send("\x01\x02 binary", true);
  EXPECT_NE(page->wait_note("Not an event"), "");
  // A flood of moves: dropped past a backlog, never a stop.
  for (int i = 0; i < 5000; ++i) page->send("m " + std::to_string(i % 1000) + " 500");
  page->send("d 103 370 5");
  page->send("u 103 370 5");
  EXPECT_NE(page->wait_note("tavelin.ps_1", 60), "");
  EXPECT_TRUE(s.running());
}

TEST(Serve, UploadsWithinTheProgramsCapsAndItsOwnRefusal) {
  Served s(data_folder());
  // Past the cap of a reflection file (16 MB): refused before it is read, as the program would.
  const std::string big(16 * 1024 * 1024 + 1, '1');
  for (bool chunked : {false, true}) {
    const HttpAnswer a = http_request(s.port(), "POST", with_token(s, "/upload?name=big.in"), big, chunked);
    EXPECT_EQ(a.status, 413) << chunked;
    EXPECT_NE(a.body.find("big.in is larger than 16 MB"), std::string::npos) << a.body;
  }
  for (const char *name : {"..%2Fx.in", "%2Ftmp%2Fx.in", "x.txt", "x%00.in", ""})
    EXPECT_EQ(http_request(s.port(), "POST", with_token(s, std::string("/upload?name=") + name), "x").status, 400) << name;
  // A file the program refuses: the page gets the program's own words.
  const HttpAnswer stored = http_request(s.port(), "POST", with_token(s, "/upload?name=mine.in"), "no reflections here\n");
  ASSERT_EQ(stored.status, 200);
  const std::string upload = note_field(stored.body, "upload");
  ASSERT_FALSE(upload.empty());
  EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/session?upload=" + upload)).status, 200);
  std::string id;
  auto page = open_session(s, "upload=" + upload, &id);
  const std::string ended = page->wait_note("\"t\":\"ended\"");
  EXPECT_NE(ended.find("Line 1: no reflections here"), std::string::npos) << ended;
  // A good file uploaded runs.
  const HttpAnswer good = http_request(s.port(), "POST", with_token(s, "/upload?name=p2_g64.in"), read_file(data_path("p2_g64.in")));
  ASSERT_EQ(good.status, 200);
  auto second = open_session(s, "upload=" + note_field(good.body, "upload"), &id);
  ASSERT_FALSE(id.empty());
  EXPECT_NE(second->next_record().size(), 0u);
}

TEST(Serve, AtMostNSessionsAndTheNextVisitorWaits) {
  Served s(data_folder(), {"--max-sessions", "2"});
  std::string a, b;
  auto first = open_session(s, "file=p2_g64.in", &a);
  auto second = open_session(s, "file=p2_g64.in", &b);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  PageClient third(s.port(), "file=p2_g64.in&token=" + s.token());
  EXPECT_EQ(third.next_note(), "{\"t\":\"wait\",\"most\":2}");
  // A place comes free when a page closes.
  first->close();
  bool started = false;
  for (int i = 0; i < 50 && !started; ++i) {
    PageClient again(s.port(), "file=p2_g64.in&token=" + s.token());
    started = again.next_note().find("\"t\":\"start\"") != std::string::npos;
    if (!started) usleep(100000);
  }
  EXPECT_TRUE(started);
}

TEST(Serve, StopsCleanlyWhileConnectionsWaitForTheirRequests) {
  // The sockets outlive the server: it is stopped while they are open, so that their connections'
  // reads are still queued when it ends.
  boost::asio::io_context ioc;
  std::vector<boost::asio::ip::tcp::socket> sockets;
  Served s(data_folder());
  const boost::asio::ip::tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"), s.port());
  for (int i = 0; i < 3; ++i) {
    sockets.emplace_back(ioc);
    boost::system::error_code ec;
    sockets.back().connect(server, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  // A request answered, so that one of them is a connection kept alive between requests.
  EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/")).status, 200);
  boost::system::error_code ec;
  boost::asio::write(sockets[0], boost::asio::buffer(with_token(s, "GET /") + " HTTP/1.1\r\nHost: x\r\n\r\n"), ec);
  std::array<char, 256> some;
  sockets[0].read_some(boost::asio::buffer(some), ec);
  EXPECT_FALSE(ec) << ec.message();
}

TEST(Serve, AThousandConnectionsOpenedAndDropped) {
  Served s(data_folder());
  std::string id;
  auto page = open_session(s, "file=p2_g64.in", &id);
  ASSERT_FALSE(id.empty());
  boost::asio::io_context ioc;
  const boost::asio::ip::tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"), s.port());
  for (int round = 0; round < 10; ++round) {
    std::vector<boost::asio::ip::tcp::socket> sockets;
    for (int i = 0; i < 100; ++i) {
      sockets.emplace_back(ioc);
      boost::system::error_code ec;
      sockets.back().connect(server, ec);
      // Half of them say a little that is no HTTP before they go.
      if (!ec && i % 2) boost::asio::write(sockets.back(), boost::asio::buffer(std::string("GARBAGE \x01\x02\r\n\r\n")), ec);
    }
  }
  EXPECT_TRUE(s.running());
  EXPECT_EQ(http_request(s.port(), "GET", with_token(s, "/")).status, 200);
  page->send("d 103 370 5");
  page->send("u 103 370 5");
  EXPECT_NE(page->wait_note("tavelin.ps_1"), "");
}
