/*
 * Parses minisign public key and signature files, each delivered as base64 of the whole file, and
 * checks Ed25519 prehashed signatures with libsodium. Text passes through from_base64 and
 * lines_of, then decode_line pulls a fixed-size payload from a line, and take copies its fields
 * into the fixed arrays of MinisignKey or MinisignSignature. check_signer refuses a signature
 * whose algorithm or key id cannot match the key. verify then checks the signature over the
 * BLAKE2b-512 hash that FileHasher builds piece by piece, and the global signature over the
 * signature bytes followed by the trusted comment. libsodium is initialised once, on first use,
 * through sodium_ready.
 */
#include "services/updater/minisign.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace parlune::services::updater {
namespace {

// Prefixes of the two comment lines; only the trusted comment's text after its prefix is covered
// by the global signature.
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// First two bytes of a key line's payload, for an Ed25519 key.
constexpr std::array<unsigned char, 2> kKeyAlgorithm{'E', 'd'};
// First two bytes of a signature line's payload, for a signature over the file's hash rather than
// the file.
constexpr std::array<unsigned char, 2> kPrehashed{'E', 'D'};
// Longer than any file minisign writes; bounds what a hostile manifest makes us decode.
constexpr std::size_t kMaxFileBytes = 8192;

// The function-local static runs sodium_init once, even across threads, and keeps its answer.
// sodium_init returns 0 on first success, 1 when already initialised and -1 on failure, hence the
// >= 0.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Nothing when `text` is no base64 or empty: no line or file of minisign's is, and libsodium is
// never handed the null pointers of empty buffers.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  // Base64 of 8192 bytes takes about 10924 characters, so the 16384-character cap admits every
  // file up to kMaxFileBytes and stops larger input before decoding.
  if (text.empty() || !sodium_ready() || text.size() > kMaxFileBytes * 2) return std::nullopt;
  // Base64 yields 3 bytes per 4 characters, so a buffer of text.size() bytes always holds the
  // result.
  std::vector<unsigned char> out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // With no ignore set, whitespace and line breaks are invalid. Given an end pointer, libsodium
  // stops at the first invalid character and can still report success, so the end comparison is
  // what refuses trailing junk.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  // Shrinks the buffer to the bytes actually decoded.
  out.resize(length);
  return out;
}

// The file's lines without their line ends; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    // find gives npos when no newline is left; clamping makes the rest of the text the last line.
    const std::size_t end = std::min(file.find('\n'), file.size());
    std::string_view line = file.substr(0, end);
    // Accepts CRLF files: "a\r\nb" gives "a" and "b".
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Blank lines in the middle are kept, but a final newline adds no empty line: "a\n\nb\n" gives
    // "a", "", "b".
    file.remove_prefix(std::min(end + 1, file.size()));
  }
  return lines;
}

// The lines of a base64-encoded minisign file; `storage` keeps the text they point into.
std::optional<std::vector<std::string_view>> decoded_lines(std::string_view base64_file, std::string& storage) {
  const auto file = from_base64(base64_file);
  if (!file) return std::nullopt;
  // The returned views point into storage, so the caller must keep that string alive and unchanged
  // while it uses them.
  storage.assign(file->begin(), file->end());
  return lines_of(storage);
}

// A line of base64 holding exactly `size` bytes.
std::optional<std::vector<unsigned char>> decode_line(std::string_view line, std::size_t size) {
  auto bytes = from_base64(line);
  // Short and long payloads are both refused, which lets callers copy fixed offsets with take.
  if (!bytes || bytes->size() != size) return std::nullopt;
  return bytes;
}

// Copies exactly N bytes from `from`; callers keep offset plus N within the payload size that
// decode_line enforced.
template <std::size_t N>
void take(std::array<unsigned char, N>& out, const unsigned char* from) {
  std::memcpy(out.data(), from, N);
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  // Each byte becomes two uppercase hex digits, last byte first: bytes 01 02 03 04 05 06 07 08
  // print as "0807060504030201".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // minisign prints the id as a little-endian number.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += kHex[*it >> 4];
    out += kHex[*it & 15];
  }
  return out;
}

Result<MinisignKey> parse_public_key(std::string_view base64_file) {
  std::string text;
  const auto decoded = decoded_lines(base64_file, text);
  if (!decoded) return Error{"the update key is not base64 text"};
  const auto& lines = *decoded;
  // The file must be exactly two lines; a trailing blank line makes three and is refused.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return Error{"the update key is not a minisign public key file"};
  }
  // 42 bytes: 2 algorithm, 8 key id, 32 public key.
  const auto key = decode_line(lines[1], 42);
  if (!key) return Error{"the update key's key line is malformed"};
  if (!std::equal(kKeyAlgorithm.begin(), kKeyAlgorithm.end(), key->begin())) {
    return Error{"the update key is not an Ed25519 minisign key"};
  }
  MinisignKey out;
  take(out.key_id, key->data() + 2);
  take(out.public_key, key->data() + 10);
  return out;
}

Result<MinisignSignature> parse_signature(std::string_view base64_file) {
  std::string text;
  const auto decoded = decoded_lines(base64_file, text);
  if (!decoded) return Error{"the update signature is not base64 text"};
  const auto& lines = *decoded;
  // Four lines: untrusted comment, signature, trusted comment, global signature.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return Error{"the update signature is not a complete minisign signature file"};
  }
  // 74 bytes: 2 algorithm, 8 key id, 64 signature. The algorithm is only copied here; check_signer
  // judges it.
  const auto signature = decode_line(lines[1], 74);
  const auto global = decode_line(lines[3], 64);
  if (!signature || !global) return Error{"the update signature's signature lines are malformed"};
  MinisignSignature out;
  take(out.algorithm, signature->data());
  take(out.key_id, signature->data() + 2);
  take(out.signature, signature->data() + 10);
  // Kept without prefix or line end, exactly the bytes the global signature covers after the
  // signature.
  out.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  take(out.global_signature, global->data());
  return out;
}

Result<> check_signer(const MinisignKey& key, const MinisignSignature& signature) {
  // Legacy signatures cover the whole file, not its hash: refused, packages are signed prehashed.
  if (signature.algorithm != kPrehashed) return Error{"the update signature is not a prehashed (ED) minisign signature"};
  // The refusal names both ids as minisign prints them, so the two can be compared by eye.
  if (signature.key_id != key.key_id) {
    return Error{"the update is signed with key " + key_id_text(signature.key_id) + ", not with the configured key " +
                 key_id_text(key.key_id)};
  }
  return {};
}

Result<> verify(const MinisignKey& key, const MinisignSignature& signature, const FileHash& file_hash) {
  // The signer check comes first, so a wrong key or a legacy signature is reported as such, not as
  // a failed verification.
  if (auto signer = check_signer(key, signature); !signer.ok()) return signer;
  if (!sodium_ready()) return Error{"the signature check could not start"};
  // The signed message is the 64-byte hash, not the file, which is what the prehashed algorithm
  // means.
  if (crypto_sign_verify_detached(signature.signature.data(), file_hash.data(), file_hash.size(),
                                  key.public_key.data()) != 0) {
    return Error{"the update package does not match its signature"};
  }
  // The global message is the 64 signature bytes directly followed by the comment bytes, with no
  // separator; it ties the trusted comment to this very signature.
  std::vector<unsigned char> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.public_key.data()) != 0) {
    return Error{"the update signature's trusted comment does not match its signature"};
  }
  return {};
}

FileHasher::FileHasher() {
  sodium_ready();
  // No key, and the maximum output of 64 bytes, which is the size of FileHash.
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

// Pieces are hashed in the order given, as if concatenated.
void FileHasher::add(std::span<const unsigned char> piece) { crypto_generichash_update(&state_, piece.data(), piece.size()); }

FileHash FileHasher::finish() {
  // Zeroed first, then filled with the full 64-byte digest.
  FileHash out{};
  crypto_generichash_final(&state_, out.data(), out.size());
  return out;
}

}  // namespace parlune::services::updater
