/*
 * Checks the filesystem and opener scopes of the main permission set. The fixture builds a fresh
 * tree for each test: a Downloads folder, a sibling whose name shares its prefix, a secret folder,
 * and symlinks pointing in and out. fs_scope_place then says whether, and where, a path lands
 * inside the folder named by ScopeVariables. Both the requested path and the configured folder are
 * compared in canonical form, so links are followed before containment is tested.
 */
#include "config/scope_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/permission_set.h"

namespace {

namespace fs = std::filesystem;
using namespace parlune::config;

class FsScope : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins gtest's random seed and the test name so that separate runs do not share a
    // folder; the remove_all that follows clears leftovers from an aborted run.
    root_ = fs::temp_directory_path() /
            ("parlune-scope-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / "Downloads" / "sub");
    fs::create_directories(root_ / "home" / "Downloads2");
    fs::create_directories(root_ / "home" / "secret");
    std::ofstream(root_ / "home" / "Downloads" / "saved.txt") << "x";
    std::ofstream(root_ / "home" / "secret" / "key.txt") << "x";
    // 'out' and 'key-link.txt' lead from inside Downloads to secret and must be refused. 'in'
    // stays inside, and 'dl-link' reaches Downloads from outside.
    fs::create_directory_symlink(root_ / "home" / "secret", root_ / "home" / "Downloads" / "out");
    fs::create_symlink(root_ / "home" / "secret" / "key.txt", root_ / "home" / "Downloads" / "key-link.txt");
    fs::create_directory_symlink(root_ / "home" / "Downloads" / "sub", root_ / "home" / "Downloads" / "in");
    fs::create_directory_symlink(root_ / "home" / "Downloads", root_ / "home" / "dl-link");
    vars_.download_dir = root_ / "home" / "Downloads";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Any placement counts as admission; the placed path itself is checked in a separate test.
  bool admits(const fs::path& p) const { return fs_scope_place(scope_, p, vars_).has_value(); }

  fs::path root_;
  ScopeVariables vars_;
  Scope scope_ = build_main_permissions().scopes.at("fs");
};

TEST_F(FsScope, AdmitsTheDownloadsFolderAndAnythingBelowIt) {
  const fs::path dl = root_ / "home" / "Downloads";
  for (const fs::path& p : {dl, dl / "", dl / "saved.txt", dl / "new file.bin", dl / "sub" / "deeper" / "new.txt",
                            dl / "sub" / ".." / "saved.txt", dl / "in" / "x.txt"}) {
    EXPECT_TRUE(admits(p)) << p;
  }
}

TEST_F(FsScope, RefusesEscapesSiblingsAndSymlinksThatLeave) {
  const fs::path dl = root_ / "home" / "Downloads";
  // Includes 'Downloads2' and 'Downloadsx.txt', which share the folder's text prefix, so
  // containment has to compare whole path components. Relative and empty paths are refused as
  // well.
  for (const fs::path& p :
       {dl / "..", dl / ".." / "secret" / "key.txt", dl / "sub" / ".." / ".." / "x", root_ / "home" / "Downloads2",
        root_ / "home" / "Downloads2" / "a.txt", root_ / "home" / "Downloadsx.txt", root_ / "home",
        dl / "out" / "key.txt", dl / "out" / "new.txt", dl / "key-link.txt", fs::path("Downloads/saved.txt"),
        fs::path("")}) {
    EXPECT_FALSE(admits(p)) << p;
  }
}

TEST_F(FsScope, ComparesCanonicalFormsOfBothSides) {
  // The folder reached through a link is still the folder.
  EXPECT_TRUE(admits(root_ / "home" / "dl-link" / "saved.txt"));
  vars_.download_dir = root_ / "home" / "dl-link";
  EXPECT_TRUE(admits(root_ / "home" / "Downloads" / "saved.txt"));
  EXPECT_FALSE(admits(root_ / "home" / "Downloads2" / "a.txt"));
}

TEST_F(FsScope, PlacesAPathAtItsCanonicalForm) {
  const fs::path dl = root_ / "home" / "Downloads";
  // The link and 'in' both resolve, so the result is Downloads/sub/new.txt even though new.txt
  // does not exist. A trailing separator is dropped.
  EXPECT_EQ(fs_scope_place(scope_, root_ / "home" / "dl-link" / "in" / "new.txt", vars_), dl / "sub" / "new.txt");
  EXPECT_EQ(fs_scope_place(scope_, dl / "", vars_), dl);
}

TEST_F(FsScope, UnresolvedDownloadsFolderAdmitsNothing) {
  // An empty download_dir leaves no folder to place into, so even a path inside Downloads is
  // refused.
  vars_.download_dir.clear();
  EXPECT_FALSE(admits(root_ / "home" / "Downloads" / "saved.txt"));
}

TEST(OpenerScope, AdmitsMailPhoneAndWebAddressesOnly) {
  const Scope scope = build_main_permissions().scopes.at("opener");
  // Only mailto, tel, http and https pass, with the scheme matched case-insensitively.
  // 'http:example.com' without '//' and an address with a leading space are refused.
  for (const char* url : {"mailto:someone@example.com", "tel:+15550100", "http://example.com/",
                          "https://example.com/a?b", "HTTPS://example.com/"}) {
    EXPECT_TRUE(opener_scope_admits(scope, url)) << url;
  }
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "parlune://join/abc", "tarnwicklive://x", "data:text/html,x",
        "ftp://example.com", "http:example.com", " https://example.com", "mailto", "/home/user/file.txt", ""}) {
    EXPECT_FALSE(opener_scope_admits(scope, url)) << url;
  }
}

}  // namespace
