// Writes below a folder that no link can lead out of, on Windows' own file system.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/confined_files.h"
#include "test_support.h"

namespace fs = std::filesystem;
using parlune::platform::exists_below;
using parlune::platform::write_file_below;

namespace {

// Views the string's characters as raw bytes without copying, so the span is only valid while s
// lives; each call here passes a literal or a local that outlives the write.
std::span<const std::byte> bytes_of(std::string_view s) { return std::as_bytes(std::span(s.data(), s.size())); }

// Binary mode keeps the stream from translating newlines, so the file holds exactly text; the
// temporary stream is flushed and closed at the end of the statement.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test starts from a fresh temporary folder: Downloads holds sub and saved.txt ("old"),
// secret holds key.txt ("secret"), and Downloads\out is a link to secret, the path every escape
// attempt goes through.
class ConfinedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dl_ / L"sub");
    fs::create_directories(secret_);
    write_text(dl_ / L"saved.txt", "old");
    write_text(secret_ / L"key.txt", "secret");
    // The link is what the escape tests probe, so if it cannot be made the test stops here instead
    // of passing without testing anything.
    ASSERT_TRUE(make_link(secret_, dl_ / L"out"));
  }

  // What the folders hold, by name and content, so a test can tell that nothing was written.
  std::string listing() const {
    std::string out;
    // The secret folder is listed too, so a write that escaped through the link changes the
    // listing.
    for (const fs::path& folder : {dl_, dl_ / L"sub", secret_}) {
      for (const fs::path& file : files_in(folder)) {
        // Only regular files get their content, as in "saved.txt=old"; folders and the link are
        // listed by name alone.
        out += file.filename().string() + (fs::is_regular_file(file) ? "=" + read_file(file) : "") + "\n";
      }
    }
    return out;
  }

  TempFolder temp_{L"parlune-confined"};
  fs::path dl_ = temp_.path() / L"Downloads";
  fs::path secret_ = temp_.path() / L"secret";
};

TEST_F(ConfinedFiles, WritesExactBytesAtomicallyAndReplacesWhatWasThere) {
  std::string binary(3 * 1024 * 1024 + 7, '\0');
  // Position-dependent bytes, with zero at i = 0 and 131 at i = 1, over a length of 3 MiB plus 7
  // that leaves a short tail, so a truncated, shifted or text-mode write cannot compare equal.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131) ^ (i >> 9));
  // The relative path uses a backslash to reach the existing sub folder.
  ASSERT_TRUE(write_file_below(dl_, L"sub\\blob.bin", bytes_of(binary)).ok());
  EXPECT_EQ(read_file(dl_ / L"sub" / L"blob.bin"), binary);
  // Writing over an existing file replaces its content: "old" becomes "new".
  ASSERT_TRUE(write_file_below(dl_, L"saved.txt", bytes_of("new")).ok());
  EXPECT_EQ(read_file(dl_ / L"saved.txt"), "new");
  // No temporary file is left beside them.
  EXPECT_EQ(files_in(dl_ / L"sub").size(), 1u);
}

TEST_F(ConfinedFiles, NeverWritesThroughALinkOnTheWay) {
  const std::string before = listing();
  // out leads to secret, so a write that followed it would create secret\new.txt.
  const auto refused = write_file_below(dl_, L"out\\new.txt", bytes_of("x"));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("link"), std::string::npos) << refused.error().message;
  // An equal listing shows that neither the file nor any partial or temporary file was left
  // anywhere.
  EXPECT_EQ(listing(), before);
  // Asking about a name reached through the link is an error, not an answer of false.
  EXPECT_FALSE(exists_below(dl_, L"out\\key.txt").ok());
}

TEST_F(ConfinedFiles, ReplacesALinkInTheFilesOwnPlaceAndLeavesItsTarget) {
  // The link sits at the very name that is written, not on a folder along the way.
  ASSERT_TRUE(make_link(secret_ / L"key.txt", dl_ / L"sub" / L"linked"));
  ASSERT_TRUE(write_file_below(dl_, L"sub\\linked", bytes_of("mine")).ok());
  EXPECT_EQ(read_file(dl_ / L"sub" / L"linked"), "mine");
  EXPECT_EQ(read_file(secret_ / L"key.txt"), "secret");
}

TEST_F(ConfinedFiles, RefusesWritesThatNameNoFileBelowTheFolder) {
  const std::string before = listing();
  for (const fs::path& relative : {fs::path(L""), fs::path(L"sub"), fs::path(L"missing\\x.txt"), fs::path(L"..\\x.txt"),
                                   fs::path(L"C:\\x.txt"), fs::path(L"\\x.txt"), fs::path(L"sub\\.\\x.txt")}) {
    EXPECT_FALSE(write_file_below(dl_, relative, bytes_of("x")).ok()) << relative;
  }
  EXPECT_EQ(listing(), before);
}

TEST_F(ConfinedFiles, TellsWhetherAnEntryExistsWithoutFollowingLinks) {
  // The empty path means the folder itself, and out counts as an entry without being followed; a
  // missing folder or a file used as a folder gives false rather than an error.
  const std::pair<fs::path, bool> cases[] = {
      {L"", true},           {L"saved.txt", true},     {L"sub", true},         {L"nothing.txt", false},
      {L"missing\\x.txt", false}, {L"saved.txt\\x", false}, {L"out", true},
  };
  for (const auto& [relative, want] : cases) {
    const auto got = exists_below(dl_, relative);
    ASSERT_TRUE(got.ok()) << relative << ": " << got.error().message;
    EXPECT_EQ(got.value(), want) << relative;
  }
  // Only a path that climbs out of the folder is an error.
  EXPECT_FALSE(exists_below(dl_, L"..\\secret").ok());
}

}  // namespace
