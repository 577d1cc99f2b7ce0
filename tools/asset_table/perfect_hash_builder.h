#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/perfect_hash.h"

namespace parlune::tools {

struct PerfectHash {
  config::SipKey key;
  std::vector<config::Displacement> displacements;
  std::vector<std::size_t> slot_of_key;  // slot_of_key[i] is where keys[i] goes
};

// Finds a perfect hash for distinct keys. The search starts from a fixed key and goes in a
// fixed order, so the same keys always give the same result.
std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace parlune::tools
