// Replacing a file whole: through a symbolic link with its permissions kept, or only where no file is, or
// under the first free number; and two files as one.
#include <gtest/gtest.h>
#include <algorithm>      // for std::sort
#include <cerrno>         // for EEXIST, ELOOP
#include <cstdio>         // for FILE, fputs
#include <filesystem>     // for std::filesystem::directory_iterator
#include <string>         // for std::string
#include <sys/stat.h>     // for lstat, chmod, S_ISLNK
#include <unistd.h>       // for symlink
#include <vector>         // for std::vector
#include "core/files.h"   // for write_file_atomically, WriteOptions, write_next_numbered, write_pair_atomically
#include "support/run.h"  // for make_temp_dir, read_file, write_file

namespace {

bool write_text(const std::string &name, const char *text, const WriteOptions &options, std::string *why,
                int *error = nullptr) {
  return write_file_atomically(name.c_str(), [text](FILE *f) { std::fputs(text, f); }, why, options, error);
}

std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool is_link(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

int mode_of(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace

TEST(AtomicWrite, ALinkIsKeptWithItsTargetsModeOnlyWhenAsked) {
  const struct Case {
    const char *label;
    bool keep;
    bool link_stays;
    int target_mode;  // of the file the link pointed to, after the write
  } cases[] = {
      {"kept", true, true, 0640},
      {"replaced", false, false, 0640},  // the link becomes a plain file; the old target is left as it was
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = make_temp_dir("atomic"), target = dir + "/store/keys";
    std::filesystem::create_directory(dir + "/store");
    write_file(target, "old\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(symlink("store/keys", (dir + "/data.keys").c_str()), 0);  // relative, from the link's directory
    WriteOptions o;
    o.keep_link_and_mode = c.keep;
    std::string why;
    ASSERT_TRUE(write_text(dir + "/data.keys", "new\n", o, &why)) << why;
    EXPECT_EQ(is_link(dir + "/data.keys"), c.link_stays);
    EXPECT_EQ(read_file(dir + "/data.keys"), "new\n");
    EXPECT_EQ(read_file(target), c.link_stays ? "new\n" : "old\n");
    EXPECT_EQ(mode_of(target), c.target_mode);
    // No temporary file left in either directory.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"data.keys", "store"}));
    EXPECT_EQ(names_in(dir + "/store"), (std::vector<std::string>{"keys"}));
  }
}

TEST(AtomicWrite, ThroughADanglingLinkAndNotThroughALoop) {
  const std::string dir = make_temp_dir("atomic");
  ASSERT_EQ(symlink((dir + "/made").c_str(), (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("b", (dir + "/a").c_str()), 0);
  ASSERT_EQ(symlink("a", (dir + "/b").c_str()), 0);
  WriteOptions o;
  o.keep_link_and_mode = true;
  std::string why;
  ASSERT_TRUE(write_text(dir + "/dangling", "x\n", o, &why)) << why;
  EXPECT_TRUE(is_link(dir + "/dangling"));
  EXPECT_EQ(read_file(dir + "/made"), "x\n");
  int error = 0;
  EXPECT_FALSE(write_text(dir + "/a", "x\n", o, &why, &error));
  EXPECT_EQ(error, ELOOP);
  EXPECT_EQ(why, "Too many levels of symbolic links");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a", "b", "dangling", "made"}));
}

TEST(AtomicWrite, NewOnlyNeverReplaces) {
  const std::string dir = make_temp_dir("atomic");
  write_file(dir + "/ranking.out_1", "earlier\n");
  WriteOptions o;
  o.new_only = true;
  std::string why;
  int error = 0;
  EXPECT_FALSE(write_text(dir + "/ranking.out_1", "later\n", o, &why, &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(read_file(dir + "/ranking.out_1"), "earlier\n");
  EXPECT_TRUE(write_text(dir + "/ranking.out_2", "later\n", o, &why, &error)) << why;
  EXPECT_EQ(read_file(dir + "/ranking.out_2"), "later\n");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"ranking.out_1", "ranking.out_2"}));
}

// The next numbered file: numbers whose name is taken (a file, a dangling link) are passed over; a body
// that fails names its reason and leaves nothing; when every number is taken the reason is empty.
TEST(AtomicWrite, NextNumberedTakesTheFirstFreeNumber) {
  const std::string dir = make_temp_dir("numbered");
  write_file(dir + "/page_1.txt", "earlier\n");
  ASSERT_EQ(symlink("nowhere", (dir + "/page_2.txt").c_str()), 0);
  const std::string format = dir + "/page_%d.txt";
  auto text = [](FILE *f, std::string *) { return std::fputs("new\n", f) >= 0; };
  std::string name, why;
  EXPECT_TRUE(write_next_numbered(format.c_str(), 5, text, &name, &why)) << why;
  EXPECT_EQ(name, dir + "/page_3.txt");
  EXPECT_EQ(read_file(dir + "/page_3.txt"), "new\n");

  auto refusing = [](FILE *, std::string *reason) {
    *reason = "nothing to write";
    return false;
  };
  EXPECT_FALSE(write_next_numbered(format.c_str(), 5, refusing, &name, &why));
  EXPECT_EQ(name, dir + "/page_4.txt");
  EXPECT_EQ(why, "nothing to write");

  EXPECT_FALSE(write_next_numbered(format.c_str(), 3, text, &name, &why));
  EXPECT_EQ(why, "");
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"page_1.txt", "page_2.txt", "page_3.txt"}));
}

TEST(AtomicWrite, APairIsWrittenWholeOrNotAtAll) {
  const struct Case {
    const char *label;
    bool first_exists;   // an earlier first file
    bool second_is_dir;  // the second name taken by a directory: its rename fails
  } cases[] = {
      {"both replaced", true, false},
      {"the second fails: the earlier first stays", true, true},
      {"the second fails: no first is left", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = make_temp_dir("pair");
    const std::string names[2] = {dir + "/x.in", dir + "/x.signs"}, texts[2] = {"new in\n", "new signs\n"};
    if (c.first_exists) write_file(names[0], "old in\n");
    if (c.second_is_dir) std::filesystem::create_directory(names[1]);
    std::string failed, why;
    const bool written = write_pair_atomically(names, texts, &failed, &why);
    EXPECT_EQ(written, !c.second_is_dir);
    if (written) {
      EXPECT_EQ(read_file(names[0]), "new in\n");
      EXPECT_EQ(read_file(names[1]), "new signs\n");
    } else {
      EXPECT_EQ(failed, names[1]);
      EXPECT_EQ(why, "Is a directory");
      std::vector<std::string> expected = {"x.signs"};
      if (c.first_exists) expected.insert(expected.begin(), "x.in");
      EXPECT_EQ(names_in(dir), expected) << "no temporary file is left";
      if (c.first_exists) {
        EXPECT_EQ(read_file(names[0]), "old in\n");
      }
    }
  }
}
