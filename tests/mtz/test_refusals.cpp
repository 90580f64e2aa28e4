// The MTZ refusals the fuzz target accepts are those the README's table shows.
#include <gtest/gtest.h>
#include <string>                // for std::string
#include "mtz/mtz_refusals.h"    // for MTZ_REFUSALS
#include "support/run.h"         // for read_file, source_path

TEST(MtzRefusals, TheReadmeTableShowsEachOne) {
  const std::string readme = read_file(source_path("README.md"));
  const size_t start = readme.find("### MTZ files");
  ASSERT_NE(start, std::string::npos);
  const std::string table = readme.substr(start, readme.find("\n## ", start) - start);
  for (const char *refusal : MTZ_REFUSALS) EXPECT_NE(table.find(refusal), std::string::npos) << refusal;
}
