#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "config/permission_set.h"
#include "platform/confined_files.h"
#include "services/downloads_place.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using parlune::platform::exists_below;
using parlune::platform::write_file_below;
using parlune::services::DownloadsPlace;
using parlune::services::place_in_downloads;

std::span<const std::byte> bytes_of(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

class DownloadsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dl_ / "sub");
    fs::create_directories(home_ / "Downloads2");
    fs::create_directories(secret_);
    write_file(dl_ / "saved.txt", "old");
    write_file(secret_ / "key.txt", "secret");
    fs::create_directory_symlink(secret_, dl_ / "out");
    fs::create_symlink(secret_ / "key.txt", dl_ / "key-link.txt");
    fs::create_directory_symlink(dl_ / "sub", dl_ / "in");
  }

  parlune::Result<DownloadsPlace> place(const std::string& path, bool below) const {
    return place_in_downloads(path, below, scope_, dl_);
  }
  // Everything under home, so a test can tell that nothing was written anywhere.
  std::string listing() const {
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(home_)) {
      out += e.path().lexically_relative(home_).string() + (e.is_symlink() ? "@" : "") + "\n";
    }
    return out;
  }

  TempFolder temp_;
  fs::path home_ = temp_.path() / "home";
  fs::path dl_ = home_ / "Downloads";
  fs::path secret_ = home_ / "secret";
  parlune::config::Scope scope_ = parlune::config::build_main_permissions().scopes.at("fs");
};

TEST_F(DownloadsFiles, PlacesPathsBelowTheFolderAtTheirCanonicalForm) {
  struct Case {
    std::string path;
    bool below;
    fs::path relative;
  };
  const Case cases[] = {
      {"new.bin", true, "new.bin"},
      {"sub/x.txt", true, "sub/x.txt"},
      {"in/x.txt", true, "sub/x.txt"},
      {(dl_ / "sub" / ".." / "saved.txt").string(), false, "saved.txt"},
      {dl_.string(), false, ""},
  };
  for (const Case& c : cases) {
    const auto got = place(c.path, c.below);
    ASSERT_TRUE(got.ok()) << c.path << ": " << got.error().message;
    EXPECT_EQ(got.value().relative, c.relative) << c.path;
    const fs::path root = fs::canonical(dl_);
    EXPECT_EQ(got.value().full, c.relative.empty() ? root : root / c.relative) << c.path;
  }
}

TEST_F(DownloadsFiles, RefusesPathsThatLeaveTheFolder) {
  const std::pair<std::string, bool> cases[] = {
      {"../secret/new.txt", true},
      {"sub/../../x.txt", true},
      {"out/new.txt", true},
      {"key-link.txt", true},
      {(secret_ / "new.txt").string(), false},
      {(home_ / "Downloads2" / "a.txt").string(), false},
      {(home_ / "Downloadsx.txt").string(), false},
      {(dl_ / "x.txt").string(), true},  // absolute where a name in the folder was asked for
      {"x.txt", false},                  // relative without the folder it is relative to
      {"", true},
      {std::string("a\0b", 3), true},
  };
  for (const auto& [path, below] : cases) {
    EXPECT_FALSE(place(path, below).ok()) << path;
  }
  EXPECT_FALSE(place_in_downloads("a.txt", true, scope_, std::nullopt).ok());
}

TEST_F(DownloadsFiles, RefusesNamesWithControlCharactersOrTooLongForTheFileSystem) {
  // Names that are each short enough, in a path longer than the system takes.
  std::string deep_path;
  while (deep_path.size() < 4200) deep_path += std::string(200, 'd') + "/";
  deep_path += "x.txt";
  const std::pair<std::string, std::string> cases[] = {
      {std::string("a\0b", 3), "not allowed in a file name: U+0000"},
      {"line\nbreak.txt", "not allowed in a file name: U+000A"},
      {"sub/tab\t.txt", "not allowed in a file name: U+0009"},
      {"esc\x1b[31m.txt", "not allowed in a file name: U+001B"},
      {"del\x7f.txt", "not allowed in a file name: U+007F"},
      {"c1\u0085.txt", "not allowed in a file name: U+0085"},
      {"c1\u009f.txt", "not allowed in a file name: U+009F"},
      {"bidi\u202aa.txt", "not allowed in a file name: U+202A"},
      {"bidi\u202ba.txt", "not allowed in a file name: U+202B"},
      {"bidi\u202ca.txt", "not allowed in a file name: U+202C"},
      {"bidi\u202da.txt", "not allowed in a file name: U+202D"},
      {"report\u202etxt.exe", "not allowed in a file name: U+202E"},
      {"iso\u2066a.txt", "not allowed in a file name: U+2066"},
      {"iso\u2067a.txt", "not allowed in a file name: U+2067"},
      {"iso\u2068a.txt", "not allowed in a file name: U+2068"},
      {"iso\u2069a.txt", "not allowed in a file name: U+2069"},
      {"latin1 caf\xe9.txt", "not a path: the name is not UTF-8 text"},
      {std::string(256, 'n'), "name too long"},
      {"sub/" + std::string(300, 'n') + "/x.txt", "name too long"},
      {deep_path, "name too long"},
  };
  for (const auto& [path, message] : cases) {
    const auto got = place(path, true);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error().message, message) << path;
  }
  // Letters of any script, and the longest name a folder takes, are fine.
  for (const std::string& path : std::vector<std::string>{"çıkış ünïcode — ✓.txt", "عربي.txt", std::string(255, 'n')}) {
    EXPECT_TRUE(place(path, true).ok()) << path;
  }
}

TEST_F(DownloadsFiles, RefusesNamesWindowsCannotHoldOrThatHideWhatTheyAre) {
  const std::pair<std::string, std::string> refused[] = {
      {"CON", "a device name on Windows, not a file name: CON"},
      {"con", "a device name on Windows, not a file name: con"},
      {"NUL.txt", "a device name on Windows, not a file name: NUL.txt"},
      {"aux", "a device name on Windows, not a file name: aux"},
      {"Prn.tar.gz", "a device name on Windows, not a file name: Prn.tar.gz"},
      {"CON .txt", "a device name on Windows, not a file name: CON .txt"},
      {"com1", "a device name on Windows, not a file name: com1"},
      {"LPT9.txt", "a device name on Windows, not a file name: LPT9.txt"},
      {"lpt²", "a device name on Windows, not a file name: lpt²"},
      {"CONIN$", "a device name on Windows, not a file name: CONIN$"},
      {"conout$.txt", "a device name on Windows, not a file name: conout$.txt"},
      {"sub/nul", "a device name on Windows, not a file name: nul"},
      {"aux/x.txt", "a device name on Windows, not a file name: aux"},
      {"report. ", "a file name may not end in a dot or a blank: report. "},
      {"report.", "a file name may not end in a dot or a blank: report."},
      {"report ", "a file name may not end in a dot or a blank: report "},
      {"dots.../x.txt", "a file name may not end in a dot or a blank: dots..."},
      {"a\\b.txt", "not allowed in a file name: U+005C"},
      {"a:b.txt", "not allowed in a file name: U+003A"},
      {"file.txt:stream", "not allowed in a file name: U+003A"},
      {"a*b.txt", "not allowed in a file name: U+002A"},
      {"a?b.txt", "not allowed in a file name: U+003F"},
      {"a<b>.txt", "not allowed in a file name: U+003C"},
      {"a\"b.txt", "not allowed in a file name: U+0022"},
      {"a|b.txt", "not allowed in a file name: U+007C"},
      {"invoice‏txt.exe", "not allowed in a file name: U+200F"},
      {"mark‎.txt", "not allowed in a file name: U+200E"},
      {"zero​width.txt", "not allowed in a file name: U+200B"},
      {"line sep.txt", "not allowed in a file name: U+2028"},
      {"para sep.txt", "not allowed in a file name: U+2029"},
      {"bom﻿.txt", "not allowed in a file name: U+FEFF"},
      {"joiner⁠.txt", "not allowed in a file name: U+2060"},
      {"arabic؜mark.txt", "not allowed in a file name: U+061C"},
  };
  const std::string before = listing();
  for (const auto& [path, message] : refused) {
    const auto got = place(path, true);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error().message, message) << path;
    EXPECT_FALSE(place((dl_ / path).string(), false).ok()) << path;
  }
  EXPECT_EQ(listing(), before);
  // Names that only resemble those stay fine, and so do the joiners that scripts and emoji need.
  for (const std::string path : {"console.txt", "COM10", "COM0.log", "LPT", "nul_.txt", "_CON", "CONx.txt", ".env", "a.b.c",
                                 "x. y", "می‌روم.txt", "family 👨‍👩.png"}) {
    EXPECT_TRUE(place(path, true).ok()) << path;
  }
}

TEST_F(DownloadsFiles, WritesExactBytesAtomicallyAndReplacesWhatWasThere) {
  std::string binary(3 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131) ^ (i >> 9));
  ASSERT_TRUE(write_file_below(fs::canonical(dl_), "sub/blob.bin", bytes_of(binary)).ok());
  EXPECT_EQ(read_file(dl_ / "sub" / "blob.bin"), binary);
  ASSERT_TRUE(write_file_below(fs::canonical(dl_), "saved.txt", bytes_of("new")).ok());
  EXPECT_EQ(read_file(dl_ / "saved.txt"), "new");
  // No temporary file is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dl_ / "sub"), fs::directory_iterator()), 1);
}

TEST_F(DownloadsFiles, NeverWritesThroughALinkSwappedInAfterTheCheck) {
  const auto placed = place("sub/new.txt", true);
  ASSERT_TRUE(placed.ok());
  const auto& where = placed.value();
  // The folder on the way becomes a link out of Downloads between the check and the write.
  fs::rename(dl_ / "sub", dl_ / "sub-moved");
  fs::create_directory_symlink(secret_, dl_ / "sub");
  const std::string before = listing();
  const auto refused = write_file_below(where.root, where.relative, bytes_of("x"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("link"), std::string::npos) << refused.error().message;
  EXPECT_EQ(listing(), before);
  EXPECT_FALSE(exists_below(where.root, "sub/key.txt").ok());

  // A link in the file's own place is replaced by the file, its target left alone.
  ASSERT_TRUE(write_file_below(where.root, "key-link.txt", bytes_of("mine")).ok());
  EXPECT_FALSE(fs::is_symlink(dl_ / "key-link.txt"));
  EXPECT_EQ(read_file(secret_ / "key.txt"), "secret");
}

TEST_F(DownloadsFiles, RefusesWritesThatNameNoFileBelowTheFolder) {
  const fs::path root = fs::canonical(dl_);
  const std::string before = listing();
  for (const fs::path& relative : {fs::path(""), fs::path("sub"), fs::path("missing/x.txt"), fs::path("../x.txt"),
                                   fs::path("/tmp/x.txt"), fs::path("sub/./x.txt")}) {
    EXPECT_FALSE(write_file_below(root, relative, bytes_of("x")).ok()) << relative;
  }
  EXPECT_EQ(listing(), before);
}

TEST_F(DownloadsFiles, TellsWhetherAnEntryExistsWithoutFollowingLinks) {
  const fs::path root = fs::canonical(dl_);
  const std::pair<fs::path, bool> cases[] = {
      {"", true}, {"saved.txt", true}, {"sub", true}, {"nothing.txt", false}, {"missing/x.txt", false},
      {"saved.txt/x", false}, {"key-link.txt", true},
  };
  for (const auto& [relative, want] : cases) {
    const auto got = exists_below(root, relative);
    ASSERT_TRUE(got.ok()) << relative;
    EXPECT_EQ(got.value(), want) << relative;
  }
  EXPECT_FALSE(exists_below(root, "out/key.txt").ok());
  EXPECT_FALSE(exists_below(root, "../secret").ok());
}

}  // namespace
