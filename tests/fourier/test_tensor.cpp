// The 1-based three-dimensional arrays: one contiguous block, row-major, and the fatal allocation path.
#include <gtest/gtest.h>        // for TEST, EXPECT_*, EXPECT_EXIT
#include <unistd.h>             // for dup2
#include <cstdlib>              // for getenv, setenv, unsetenv
#include <string>               // for std::string
#include "fourier/tensor.h"     // for f3tensor, free_f3tensor, nrerror
#include "core/sanitizers.h"    // for TAVELIN_ASAN

TEST(Tensor, ElementsLieRowAfterRowInOneBlock) {
  float ***t = f3tensor(1, 1, 1, 64, 1, 66);
  float *first = &t[1][1][1];
  EXPECT_EQ(&t[1][2][1] - first, 66);
  EXPECT_EQ(&t[1][64][66] - first, 64 * 66 - 1);
  for (int j = 1; j <= 64; ++j)
    for (int k = 1; k <= 66; ++k) ASSERT_EQ(&t[1][j][k], first + (j - 1) * 66 + (k - 1));
  // Every element is writable (the sanitizer build checks the bounds).
  for (int n = 0; n < 64 * 66; ++n) first[n] = static_cast<float>(n);
  EXPECT_EQ(t[1][64][66], 64 * 66 - 1);
  free_f3tensor(t, 1, 1, 1, 64, 1, 66);
}

TEST(Tensor, SeveralFirstIndicesShareTheBlock) {
  float ***t = f3tensor(1, 3, 1, 4, 1, 5);
  EXPECT_EQ(&t[2][1][1] - &t[1][1][1], 20);
  EXPECT_EQ(&t[3][4][5] - &t[1][1][1], 3 * 4 * 5 - 1);
  free_f3tensor(t, 1, 3, 1, 4, 1, 5);
}

TEST(Tensor, ReallocatedWithOtherSizes) {
  // A grid change: the old arrays released, new ones of another size made and fully usable.
  float ***t = f3tensor(1, 1, 1, 64, 1, 66);
  free_f3tensor(t, 1, 1, 1, 64, 1, 66);
  t = f3tensor(1, 1, 1, 140, 1, 128);
  for (int j = 1; j <= 140; ++j)
    for (int k = 1; k <= 128; ++k) t[1][j][k] = 1.0f;
  EXPECT_EQ(&t[1][140][128] - &t[1][1][1], 140 * 128 - 1);
  free_f3tensor(t, 1, 1, 1, 140, 1, 128);
}

TEST(TensorDeathTest, NrerrorWritesTheTextAsItIsAndEnds) {
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the text goes to standard output; the death test reads standard error
        nrerror("text without newline");
      },
      ::testing::ExitedWithCode(1), "^text without newline$");
}

TEST(TensorDeathTest, BlockTooLargeEndsTheProgram) {
#ifdef TAVELIN_ASAN
  // AddressSanitizer's allocator reports a request this large itself unless told to fail it as the C
  // library does; it reads that when a process starts, so the child is a fresh run of this program.
  const char *set = std::getenv("ASAN_OPTIONS");
  const std::string before = set ? set : "";
  setenv("ASAN_OPTIONS", (before + ":allocator_may_return_null=1").c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
  // 2^40 floats: the pointer tables are allocated, the float block cannot be.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        f3tensor(1, 1, 1, 1 << 16, 1, 1 << 24);
      },
      // The line ends the output (AddressSanitizer warns of the failed request before it).
      ::testing::ExitedWithCode(1), "(^|\n)Memory allocation failure 3 in f3tensor\\(\\)$");
#ifdef TAVELIN_ASAN
  setenv("ASAN_OPTIONS", before.c_str(), 1);
#endif
}
