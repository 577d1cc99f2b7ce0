#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sodium.h>

#include "result/result.h"

namespace parlune::services::updater {

using KeyId = std::array<unsigned char, 8>;
using FileHash = std::array<unsigned char, 64>;  // BLAKE2b-512

struct MinisignKey {
  KeyId key_id{};
  std::array<unsigned char, 32> public_key{};
};

struct MinisignSignature {
  std::array<unsigned char, 2> algorithm{};
  KeyId key_id{};
  std::array<unsigned char, 64> signature{};  // over the file's BLAKE2b-512
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};  // over signature || trusted comment
};

// Both come as base64 of the whole minisign file (its comment lines included).
Result<MinisignKey> parse_public_key(std::string_view base64_file);
Result<MinisignSignature> parse_signature(std::string_view base64_file);

// Whether `signature` can be checked against `key` at all: the prehashed algorithm and the key's id.
Result<> check_signer(const MinisignKey& key, const MinisignSignature& signature);

// Nothing when `signature` is by `key` over a file with the given hash and its trusted comment
// is the signed one; else why not.
Result<> verify(const MinisignKey& key, const MinisignSignature& signature, const FileHash& file_hash);

// The key id as minisign prints it.
std::string key_id_text(const KeyId& id);

// Hashes a file piece by piece as it arrives, for the prehashed signature.
class FileHasher {
 public:
  FileHasher();
  void add(std::span<const unsigned char> piece);
  FileHash finish();

 private:
  crypto_generichash_state state_;
};

}  // namespace parlune::services::updater
