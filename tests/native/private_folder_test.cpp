/*
 * Checks make_private_folder on a temporary tree. Each folder it creates along a path gets mode
 * 0700, and an existing final folder is narrowed to 0700. A path that is a file, goes through a
 * file, is a symlink or is relative is refused. mode_of reads the permission bits with lstat, so
 * it sees a link's own mode rather than its target's.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.h"

namespace fs = std::filesystem;
using parlune::platform::make_private_folder;

namespace {

unsigned mode_of(const fs::path& path) {
  struct stat st{};
  // Returns 0 when lstat fails, which matches no expected mode, so a missing path fails the
  // comparison.
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

TEST(PrivateFolder, MakesEveryMissingFolderPrivateAndNarrowsAnExistingOne) {
  TempFolder temp;
  const fs::path deep = temp.path() / "share" / "App" / "profiles" / "main";
  fs::create_directory(temp.path() / "share");
  fs::permissions(temp.path() / "share", fs::perms(0755));
  ASSERT_TRUE(make_private_folder(deep).ok());
  EXPECT_EQ(mode_of(temp.path() / "share"), 0755u) << "a folder it did not make is left as it is";
  // The three folders below 'share' are the ones the call had to create.
  for (const fs::path& made : {deep.parent_path().parent_path(), deep.parent_path(), deep}) {
    EXPECT_EQ(mode_of(made), 0700u) << made;
  }

  fs::permissions(deep, fs::perms(0755));
  ASSERT_TRUE(make_private_folder(deep).ok());
  EXPECT_EQ(mode_of(deep), 0700u) << "an existing profile folder open to others";
}

TEST(PrivateFolder, RefusesWhatIsNoFolderOfItsOwn) {
  TempFolder temp;
  write_file(temp.path() / "file", "x");
  fs::create_directory(temp.path() / "elsewhere");
  fs::permissions(temp.path() / "elsewhere", fs::perms(0755));
  fs::create_directory_symlink(temp.path() / "elsewhere", temp.path() / "link");
  for (const fs::path& bad : {temp.path() / "file", temp.path() / "link", temp.path() / "file" / "below", fs::path("relative")}) {
    EXPECT_FALSE(make_private_folder(bad).ok()) << bad;
  }
  // Refusing the link is not enough; its target must also keep 0755.
  EXPECT_EQ(mode_of(temp.path() / "elsewhere"), 0755u) << "the link's target was changed";
}
