/*
 * Tests the signature check used for updates. parse_public_key and parse_signature read
 * base64-wrapped key and signature files, FileHasher hashes a package in pieces, and verify checks
 * that hash against a signature under the configured key. The fixture writes a 100,003-byte
 * package, makes two key pairs with the signing tool, and configures only the first. The helpers
 * split a signature file into lines and decode or re-encode its second line, so each case can
 * alter the key id, the signature bytes or the trusted comment alone. Each refusal is matched by a
 * fragment of its message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "minisign_cli.h"
#include "services/updater/minisign.h"
#include "temp_folder.h"

namespace {

using namespace parlune::services::updater;

// Splits on '\n' without keeping it; a trailing newline adds no empty last line, and '\r' stays in
// the line. For example, "a\nb\n" gives {"a","b"}: at 0 the newline is at 1, at 2 it is at 3, and
// then at reaches the size of 4.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  // Every line ends in '\n', the last one too, so joining the split lines rebuilds a file that
  // ended in a newline.
  for (const auto& line : lines) out += line + "\n";
  return out;
}

std::string from_base64(const std::string& text) {
  // The buffer starts as long as the text, which covers the decoded size since base64 shrinks
  // data, and is then cut to the decoded length.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                    &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(length);
  return out;
}

// Rewrites the signature line's bytes (algorithm 0-1, key id 2-9, signature 10-73).
std::string with_signature_bytes(const std::string& sig_file, const std::function<void(std::string&)>& edit) {
  // Only the second line is re-encoded, so the comment lines stay as they were and any refusal
  // comes from the edited bytes.
  auto lines = split_lines(sig_file);
  std::string bytes = from_base64(lines[1]);
  edit(bytes);
  lines[1] = to_base64(bytes);
  return join_lines(lines);
}

// Feeds the bytes in two pieces split at split; a package that still verifies shows that hashing
// in pieces reaches the signed hash. verdict splits the package at a third, which gives 33,334 and
// then 66,669 bytes.
FileHash hash_of(const std::string& bytes, std::size_t split) {
  FileHasher hasher;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  hasher.add({data, split});
  hasher.add({data + split, bytes.size() - split});
  return hasher.finish();
}

class UpdateSignature : public ::testing::Test {
 protected:
  TempFolder folder;
  MinisignKeyPair ours{folder.path(), "ours"};
  MinisignKeyPair theirs{folder.path(), "theirs"};
  std::string package = std::string(100'000, 'p') + "end";
  std::filesystem::path package_path = folder.path() / "package.bin";
  MinisignKey key;

  void SetUp() override {
    write_file(package_path, package);
    auto parsed = parse_public_key(ours.public_key());
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    key = parsed.value();
  }

  // Whether the signature file (as text) verifies `bytes`, else why it refuses them.
  parlune::Result<> verdict(const std::string& sig_file, const std::string& bytes) const {
    // The file goes in as base64, the form a manifest carries it in.
    auto signature = parse_signature(to_base64(sig_file));
    // A parse refusal becomes the verdict, so malformed files report through the same path as
    // failed checks.
    if (!signature.ok()) return std::move(signature).error();
    return verify(key, signature.value(), hash_of(bytes, bytes.size() / 3));
  }
};

TEST_F(UpdateSignature, AcceptsOnlyTheUntamperedPackageSignedByTheKey) {
  const std::string good = ours.sign(package_path, "timestamp:1 file:package.bin");
  EXPECT_TRUE(verdict(good, package).ok());

  std::string flipped = package;
  // Flips the lowest bit of a byte in the middle; the length stays the same.
  flipped[50'000] ^= 0x01;
  const std::string other_file = folder.path() / "other.bin";
  write_file(other_file, "other");
  // Signs a different file with the same comment text, so its trusted comment line can be swapped
  // into the good file.
  const std::string other_sig = ours.sign(other_file, "timestamp:1 file:package.bin");
  const std::string by_them = theirs.sign(package_path, "timestamp:1 file:package.bin");
  // Copying our key id into their signature gets past the key id check, so that case's refusal
  // must come from the signature itself.
  const KeyId our_id = key.key_id;

  struct Case {
    const char* what;
    std::string sig_file;
    std::string bytes;
    const char* refusal;
  };
  auto lines = split_lines(good);
  // Each case changes one thing: the package bytes, the trusted comment line, the signing key, the
  // key id, the algorithm or one signature bit.
  const std::vector<Case> cases{
      {"a flipped byte in the package", good, flipped, "does not match its signature"},
      {"a truncated package", good, package.substr(0, package.size() / 2), "does not match its signature"},
      {"a tampered trusted comment", join_lines({lines[0], lines[1], lines[2] + "x", lines[3]}), package,
       "trusted comment does not match"},
      {"another signature's trusted comment",
       join_lines({lines[0], lines[1], lines[2], split_lines(other_sig)[3]}), package, "trusted comment does not match"},
      {"another key's signature", by_them, package, "not with the configured key"},
      {"another key's signature under our key id",
       with_signature_bytes(by_them, [&](std::string& b) { std::copy(our_id.begin(), our_id.end(), b.begin() + 2); }),
       package, "does not match its signature"},
      {"a wrong key id", with_signature_bytes(good, [](std::string& b) { b[5] ^= 0x40; }), package,
       "not with the configured key"},
      {"a legacy whole-file signature", ours.sign(package_path, "legacy", true), package, "not a prehashed (ED)"},
      {"a flipped signature bit", with_signature_bytes(good, [](std::string& b) { b[40] ^= 0x01; }), package,
       "does not match its signature"},
  };
  // ASSERT stops at the first accepted case, so the failure names it.
  for (const auto& c : cases) {
    const auto why = verdict(c.sig_file, c.bytes);
    ASSERT_FALSE(why.ok()) << c.what << " was accepted";
    EXPECT_NE(why.error().message.find(c.refusal), std::string::npos) << c.what << ": " << why.error().message;
  }
}

TEST_F(UpdateSignature, RefusesIncompleteOrMalformedSignatureFiles) {
  const std::string good = ours.sign(package_path, "timestamp:1");
  const auto lines = split_lines(good);
  // The broken files are: empty, cut in half or near the end, missing the last line, a shortened
  // or empty signature line, an empty last line, a missing first line, a relabelled trusted
  // comment line, and an extra fifth line.
  const std::vector<std::string> broken{
      "",
      good.substr(0, good.size() / 2),
      good.substr(0, good.size() - 10),
      join_lines({lines[0], lines[1], lines[2]}),
      join_lines({lines[0], lines[1].substr(0, 60), lines[2], lines[3]}),
      join_lines({lines[0], "", lines[2], lines[3]}),
      join_lines({lines[0], lines[1], lines[2], ""}),
      join_lines({lines[1], lines[2], lines[3]}),
      join_lines({lines[0], lines[1], "comment: " + lines[2], lines[3]}),
      join_lines({lines[0], lines[1], lines[2], lines[3], "extra"}),
  };
  for (const auto& sig_file : broken) {
    const auto why = verdict(sig_file, package);
    ASSERT_FALSE(why.ok()) << "accepted:\n" << sig_file;
    // Only the word signature is required, because these files fail at different checks.
    EXPECT_NE(why.error().message.find("signature"), std::string::npos) << why.error().message;
  }
  // Text that is not base64 is refused by parse_signature itself, before any line is read.
  EXPECT_FALSE(parse_signature("not base64 at all!").ok());
  // Carriage returns, as an editor on Windows would leave them, are still the same file.
  std::string crlf;
  // Every line, the last one included, ends in CR LF, and the same bytes must still verify.
  for (const auto& line : lines) crlf += line + "\r\n";
  EXPECT_TRUE(verdict(crlf, package).ok());
}

TEST_F(UpdateSignature, ReadsTheConfiguredKeyFormOnly) {
  // The key file's first line is the comment with the key id in hex, and its second line is the
  // base64 key.
  const auto key_lines = split_lines(from_base64(ours.public_key()));
  // The signing tool writes the key id in hex without leading zeros; ours always has 16 digits.
  const std::string comment_id = key_lines[0].substr(std::string("untrusted comment: minisign public key ").size());
  EXPECT_EQ(std::stoull(key_id_text(key.key_id), nullptr, 16), std::stoull(comment_id, nullptr, 16)) << comment_id;
  // The eight key-id bytes always print as exactly 16 hex digits.
  EXPECT_EQ(key_id_text(key.key_id).size(), 16u);
  // Refused are: empty text, text that is not base64, the bare key line without its comment, a key
  // line missing its first four characters, and a key whose two algorithm bytes are replaced by
  // ED.
  for (const std::string& bad : {std::string(""), std::string("%%%"), to_base64(key_lines[1]),
                                 to_base64(join_lines({key_lines[0], key_lines[1].substr(4)})),
                                 to_base64(join_lines({key_lines[0], to_base64("ED" + from_base64(key_lines[1]).substr(2))}))}) {
    EXPECT_FALSE(parse_public_key(bad).ok()) << bad;
  }
}

}  // namespace
