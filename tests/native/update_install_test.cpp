#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/updates.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using parlune::platform::install_package;
using parlune::platform::package_staging_folder;

fs::perms perms_of(const fs::path& p) { return fs::status(p).permissions(); }

TEST(UpdateInstall, RenamesTheVerifiedPackageOverTheProgramKeepingItsPermissions) {
  TempFolder folder;
  const fs::path program = folder.path() / "parlune";
  write_file(program, "old program");
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(package_staging_folder(program), folder.path());
  const fs::path package = folder.path() / ".update-abc";
  write_file(package, "new program");
  fs::permissions(package, fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_EQ(install_package(package, program, "quiet"), std::nullopt);
  EXPECT_EQ(read_file(program), "new program");
  EXPECT_EQ(perms_of(program), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(fs::exists(package));
}

TEST(UpdateInstall, AFailureLeavesTheProgramAsItWas) {
  TempFolder folder;
  const fs::path program = folder.path() / "parlune";
  write_file(program, "old program");
  const auto missing_package = install_package(folder.path() / "gone", program, "quiet");
  ASSERT_TRUE(missing_package);
  EXPECT_NE(missing_package->find("cannot open the update package"), std::string::npos) << *missing_package;
  EXPECT_EQ(read_file(program), "old program");

  // A folder in the program's place cannot be replaced by a file.
  const fs::path package = folder.path() / ".update-abc";
  write_file(package, "new program");
  fs::create_directory(folder.path() / "dir");
  write_file(folder.path() / "dir" / "inside", "kept");
  EXPECT_TRUE(install_package(package, folder.path() / "dir", "quiet"));
  EXPECT_EQ(read_file(folder.path() / "dir" / "inside"), "kept");
  EXPECT_TRUE(install_package(package, folder.path() / "missing", "quiet"));
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

}  // namespace
