// Names from a client: query values, the listings they are checked against, the options of the server.
#include <gtest/gtest.h>  // for TEST, EXPECT_EQ
#include <unistd.h>          // for symlink
#include <filesystem>        // for create_directory
#include "serve/folder.h"    // for list_folder, list_data_files, listed, percent_decode, query_value
#include "serve/options.h"   // for parse_serve_options
#include "support/run.h"     // for make_temp_dir, write_file

// Checks the key, decoding and refusal rules of query_value. Escapes decode in either hex case,
// and '+' becomes a space. %00 gives a real NUL inside the value, so the expected string is built
// with an explicit length of 5. A truncated escape, a non-hex escape or an empty query makes the
// call return false.
TEST(ServeQuery, ValuesAreDecodedAndBrokenEscapesRefused) {
  std::string v;
  EXPECT_TRUE(query_value("file=p2.in&token=abc", "token", &v));
  EXPECT_EQ(v, "abc");
  EXPECT_TRUE(query_value("file=%2e%2e%2Fp2.in", "file", &v));
  EXPECT_EQ(v, "../p2.in");
  EXPECT_TRUE(query_value("name=a+b%00c", "name", &v));
  EXPECT_EQ(v, std::string("a b\0c", 5));
  EXPECT_FALSE(query_value("tokens=abc", "token", &v));  // another key that begins alike
  EXPECT_FALSE(query_value("file=%2", "file", &v));
  EXPECT_FALSE(query_value("file=%zz", "file", &v));
  EXPECT_FALSE(query_value("", "file", &v));
}

// list_data_files keeps P6.MTZ, so the extension check ignores case. The expected order puts
// "P6.MTZ" first because uppercase bytes sort before lowercase ones. notes.txt is left out of that
// list but is found by listed() over list_folder.
TEST(ServeFolder, ListingHoldsPlainFilesOnly) {
  const std::string dir = make_temp_dir("listing");
  write_file(dir + "/p2.in", "x");
  write_file(dir + "/P6.MTZ", "x");
  write_file(dir + "/notes.txt", "x");
  write_file(dir + "/.hidden.in", "x");
  std::filesystem::create_directory(dir + "/folder.in");
  ASSERT_EQ(symlink("/etc/passwd", (dir + "/link.in").c_str()), 0);
  std::vector<std::string> names;
  for (auto &e : list_data_files(dir)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"P6.MTZ", "p2.in"}));
  const auto all = list_folder(dir);
  EXPECT_TRUE(listed(all, "notes.txt"));
  // listed() matches only exact entry names. A symlink, a folder, a dot-file, path forms, an empty
  // name and a trailing slash all fail.
  for (const char *name : {"link.in", "folder.in", ".hidden.in", "../p2.in", "/etc/passwd", "", "p2.in/"})
    EXPECT_FALSE(listed(all, name)) << name;
}

// An upload name needs a stem before a data extension. It may not contain a path separator, a
// space or a backslash.
TEST(ServeFolder, UploadNames) {
  for (const char *ok : {"p2.in", "my-data_1.mtz", "x.HKL", "a.cif"}) EXPECT_TRUE(upload_name_ok(ok)) << ok;
  for (const char *bad : {"", ".in", "../p2.in", "/tmp/p2.in", "a b.in", "p2.txt", "p2", "a\\b.in"})
    EXPECT_FALSE(upload_name_ok(bad)) << bad;
  // The length of 6 keeps the embedded NUL, which must be refused rather than cut off there.
  EXPECT_FALSE(upload_name_ok(std::string("p2\0.in", 6)));
  // A 101-character name is over the length limit.
  EXPECT_FALSE(upload_name_ok(std::string(98, 'a') + ".in"));
}

// --listen is split at its colon into address and port. --idle-minutes 2 is stored as idle_seconds
// 120.
TEST(ServeOptions, TheCommandLine) {
  ServeOptions o;
  std::string error;
  const char *good[] = {"tavelin-serve", "--listen", "0.0.0.0:9000", "--data", "d", "--max-sessions", "3", "--token",
                        "abcdefgh", "--idle-minutes", "2"};
  ASSERT_TRUE(parse_serve_options(11, good, &o, &error)) << error;
  EXPECT_EQ(o.address, "0.0.0.0");
  EXPECT_EQ(o.port, 9000);
  EXPECT_EQ(o.data, "d");
  EXPECT_EQ(o.max_sessions, 3);
  EXPECT_EQ(o.token, "abcdefgh");
  EXPECT_EQ(o.idle_seconds, 120);
  const struct {
    std::vector<const char *> args;
    const char *message;
  } bad[] = {
      {{"--listen", "9000"}, "--listen takes ADDR:PORT"},
      {{"--listen", "host:65536"}, "--listen takes ADDR:PORT"},
      {{"--max-sessions", "0"}, "--max-sessions takes a whole number from 1 to 1000"},
      {{"--token", "short"}, "--token takes 8 to 128"},
      {{"--token", "has space in it"}, "--token takes 8 to 128"},
      {{"--data"}, "The option --data needs a value."},
      {{"--what", "x"}, "Unknown option \"--what\"."},
  };
  // Each bad case gets the program name in front and a fresh ServeOptions. rfind(message, 0) == 0
  // only tests that the error begins with the expected text, so the real message may say more.
  for (const auto &c : bad) {
    std::vector<const char *> argv = {"tavelin-serve"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ServeOptions options;
    EXPECT_FALSE(parse_serve_options(static_cast<int>(argv.size()), argv.data(), &options, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}
