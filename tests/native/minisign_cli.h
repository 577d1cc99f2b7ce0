#pragma once

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "temp_folder.h"

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// A throw-away key pair made by the minisign program, signing as a release would.
class MinisignKeyPair {
 public:
  MinisignKeyPair(const std::filesystem::path& folder, const std::string& name)
      : pub_(folder / (name + ".pub")), sec_(folder / (name + ".sec")) {
    run("minisign -G -W -p '" + pub_.string() + "' -s '" + sec_.string() + "' >/dev/null");
  }

  // As the configuration holds it: base64 of the public key file.
  std::string public_key() const { return to_base64(read_file(pub_)); }

  // The signature file's text; `legacy` signs the whole file instead of its hash.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment, bool legacy = false) const {
    const std::filesystem::path sig = file.string() + ".minisig";
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + sec_.string() + "' -m '" + file.string() +
        "' -x '" + sig.string() + "' -t '" + trusted_comment + "' >/dev/null");
    return read_file(sig);
  }

 private:
  static void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
  std::filesystem::path pub_;
  std::filesystem::path sec_;
};
