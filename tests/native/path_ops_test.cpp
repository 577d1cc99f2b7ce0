/*
 * Checks the lexical path helpers with fixed inputs. Normalizing, joining and resolving collapse
 * '.' and '..' without touching the disk, and the splitting helpers take a path apart into its
 * folder, base name and extension.
 */
#include "services/path_ops.h"

#include <gtest/gtest.h>

namespace {

using namespace parlune::services;

TEST(PathOps, NormalizesJoinsAndResolvesLexically) {
  EXPECT_EQ(normalize_path("/home/ada/./Downloads/../Downloads/"), "/home/ada/Downloads");
  EXPECT_EQ(normalize_path(""), ".");
  EXPECT_EQ(normalize_path("a/.."), ".");
  EXPECT_EQ(normalize_path("/"), "/");
  EXPECT_EQ(join_paths({"/home/ada/Downloads", "report.pdf"}), "/home/ada/Downloads/report.pdf");
  EXPECT_EQ(join_paths({"/home/ada/Downloads/", "sub/", "../x.txt"}), "/home/ada/Downloads/x.txt");
  // An absolute part restarts the join, so 'a' is dropped once '/etc' appears.
  EXPECT_EQ(join_paths({"a", "/etc", "passwd"}), "/etc/passwd");
  EXPECT_EQ(join_paths({}), ".");
  EXPECT_EQ(resolve_paths({"b", "../c"}, "/work"), "/work/c");
  EXPECT_EQ(resolve_paths({"/abs"}, "/work"), "/abs");
}

TEST(PathOps, TakesPathsApart) {
  EXPECT_EQ(dirname_of("/home/ada/file.txt"), "/home/ada");
  EXPECT_EQ(dirname_of("/home/ada/"), "/home");
  EXPECT_EQ(dirname_of("file.txt"), ".");
  EXPECT_EQ(dirname_of("/"), "/");
  EXPECT_EQ(basename_of("/home/ada/file.txt", ""), "file.txt");
  EXPECT_EQ(basename_of("/home/ada/file.txt", ".txt"), "file");
  // A suffix equal to the whole base name is not stripped, so '.txt' stays '.txt'. In the same
  // way, the leading dot of '.env' counts as no extension.
  EXPECT_EQ(basename_of(".txt", ".txt"), ".txt");
  EXPECT_EQ(basename_of("/", ""), "");
  EXPECT_EQ(extname_of("a/archive.tar.gz"), "gz");
  EXPECT_EQ(extname_of(".env"), "");
  EXPECT_EQ(extname_of("Makefile"), "");
  EXPECT_TRUE(is_absolute_path("/a"));
  EXPECT_FALSE(is_absolute_path("a/b"));
  EXPECT_FALSE(is_absolute_path(""));
}

}  // namespace
