/*
 * Tests the update installer on a real temporary folder. package_staging_folder must give the
 * program's own folder as the place to stage downloads, install_package must put a package in the
 * program's place, and remove_partial_packages clears leftover downloads at start. Each test
 * writes files with write_file, acts, then reads the outcome back through read_file and
 * std::filesystem. The tests check that the installed program keeps its old permission bits rather
 * than the package's, that each failure leaves the program and any folder in its place untouched,
 * and that only partial downloads that are plain files are removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/updates.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using parlune::platform::install_package;
using parlune::platform::package_staging_folder;
using parlune::platform::remove_partial_packages;

// fs::status follows links, and the whole permission set is compared at once, not single bits.
fs::perms perms_of(const fs::path& p) { return fs::status(p).permissions(); }

TEST(UpdateInstall, RenamesTheVerifiedPackageOverTheProgramKeepingItsPermissions) {
  TempFolder folder;
  const fs::path program = folder.path() / "parlune";
  write_file(program, "old program");
  // Owner all plus group read and execute differs from the package's owner-only read and write, so
  // the check after the install shows whose bits the program ended with.
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(package_staging_folder(program), folder.path());
  const fs::path package = folder.path() / ".update-abc";
  write_file(package, "new program");
  fs::permissions(package, fs::perms::owner_read | fs::perms::owner_write);

  // The checks that follow require three things: the content is swapped, the program's permissions
  // are kept, and nothing is left at the package's path.
  EXPECT_TRUE(install_package(package, program, "quiet").ok());
  EXPECT_EQ(read_file(program), "new program");
  EXPECT_EQ(perms_of(program), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(fs::exists(package));
}

TEST(UpdateInstall, AFailureLeavesTheProgramAsItWas) {
  TempFolder folder;
  const fs::path program = folder.path() / "parlune";
  write_file(program, "old program");
  // A package that does not exist fails with a message about opening it, and the program's content
  // is unchanged.
  const auto missing_package = install_package(folder.path() / "gone", program, "quiet");
  ASSERT_FALSE(missing_package.ok());
  EXPECT_NE(missing_package.error().message.find("cannot open the update package"), std::string::npos)
      << missing_package.error().message;
  EXPECT_EQ(read_file(program), "old program");

  // A folder in the program's place cannot be replaced by a file.
  const fs::path package = folder.path() / ".update-abc";
  write_file(package, "new program");
  fs::create_directory(folder.path() / "dir");
  write_file(folder.path() / "dir" / "inside", "kept");
  // Installing over a folder fails and the file inside survives, so the installer must not clear a
  // folder to make room.
  EXPECT_FALSE(install_package(package, folder.path() / "dir", "quiet").ok());
  EXPECT_EQ(read_file(folder.path() / "dir" / "inside"), "kept");
  // A program path that does not exist also fails, instead of creating a new program there.
  EXPECT_FALSE(install_package(package, folder.path() / "missing", "quiet").ok());
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

TEST(UpdateInstall, AtStartOnlyThePartialDownloadsOfAKilledRunAreRemoved) {
  TempFolder folder;
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path app = folder.path() / "app";
  fs::create_directory(app);
  write_file(elsewhere / "target", "someone's file");

  // Names QTemporaryFile draws for ".update-XXXXXX": removed.
  for (const char* name : {".update-Ab12Cd", ".update-zzzzzz", ".update-000000"}) write_file(app / name, "half");
  // Anything else stays: other names, folders, links (and what they point at).
  const std::vector<std::string> kept_names = {
      "parlune", ".update-abc", ".update-Ab12Cd7", ".update-Ab12C.", ".update-Ab12Cd.bak", "update-Ab12Cd",
      ".Update-Ab12Cd", ".update-", "x.update-Ab12Cd"};
  // Each kept name misses the pattern in one way: the wrong length after the dash, a dot among the
  // six characters, an extra suffix, a missing or capitalised prefix, or a prefix that is not at
  // the start.
  for (const auto& name : kept_names) write_file(app / name, "kept");
  // A folder with a matching name must survive with its contents, so removal is limited to plain
  // files.
  fs::create_directory(app / ".update-Folder");
  write_file(app / ".update-Folder" / "inside", "kept");
  // A link with a matching name that points outside the folder: neither the link nor its target
  // may be removed.
  fs::create_symlink(elsewhere / "target", app / ".update-Link00");

  remove_partial_packages(app);

  std::vector<std::string> left;
  // Names are sorted before comparing, since directory_iterator gives no order.
  for (const auto& entry : fs::directory_iterator(app)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept_names;
  expected.push_back(".update-Folder");
  expected.push_back(".update-Link00");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(read_file(app / ".update-Folder" / "inside"), "kept");
  EXPECT_EQ(read_file(elsewhere / "target"), "someone's file");

  // A folder that cannot be read is left alone, without a failure.
  remove_partial_packages(folder.path() / "missing");
}

}  // namespace
