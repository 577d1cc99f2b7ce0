/*
 * Builds a minimal perfect hash: the keys are hashed with a SipKey into buckets of about five,
 * then each bucket, largest first, gets the first displacement pair (d1, d2) that puts every one
 * of its keys on a slot still free among n. slot_of_key records where each key landed, and the
 * displacements let a lookup reach the same slot. When one bucket cannot be placed,
 * build_perfect_hash retries with the next key in a fixed sequence.
 */
#include "tools/asset_table/perfect_hash_builder.h"

#include <algorithm>
#include <numeric>

namespace parlune::tools {
namespace {

using config::Displacement;
using config::KeyHashes;

// Keys per bucket on average: few enough that displacements are found quickly.
constexpr std::size_t kKeysPerBucket = 5;
// Identical keys always share a bucket and a slot, so duplicates fail every attempt and end in
// nullopt.
constexpr int kKeyAttempts = 256;

std::optional<PerfectHash> try_key(config::SipKey key, const std::vector<std::string>& keys) {
  const std::size_t n = keys.size();
  // Rounded up: 12 keys give 3 buckets.
  const std::size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<KeyHashes> hashes;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(config::key_hashes(key, keys[i]));
    buckets[config::bucket_of(hashes.back(), bucket_count)].push_back(i);
  }
  // Largest buckets first, while most slots are still free.
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps buckets of equal size in index order, which keeps the result
  // deterministic.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHash out{
      .key = key, .displacements = std::vector<Displacement>(bucket_count), .slot_of_key = std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> trial;
  for (const std::size_t b : order) {
    bool placed = false;
    // Up to n² pairs are tried for each bucket, and the first pair that fits wins.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        const Displacement d{d1, d2};
        trial.clear();
        for (const std::size_t k : buckets[b]) {
          const std::size_t slot = config::slot_of(hashes[k], d, n);
          // Stops at a slot taken by an earlier bucket or by another key of this bucket, which
          // leaves trial short.
          if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) break;
          trial.push_back(slot);
        }
        if (trial.size() != buckets[b].size()) continue;
        for (std::size_t j = 0; j < trial.size(); ++j) {
          taken[trial[j]] = true;
          out.slot_of_key[buckets[b][j]] = trial[j];
        }
        out.displacements[b] = d;
        placed = true;
      }
    }
    // One bucket that fits nowhere makes this whole SipKey fail.
    if (!placed) return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<PerfectHash> build_perfect_hash(const std::vector<std::string>& keys) {
  // With no keys there would be no buckets and no slots.
  if (keys.empty()) return std::nullopt;
  for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
    // The second word grows with the attempt number, so every run tries the same keys in the same
    // order.
    const config::SipKey key{0x7061726c756e6521ULL, 0x6173736574730000ULL + static_cast<std::uint64_t>(attempt)};
    if (auto found = try_key(key, keys)) return found;
  }
  return std::nullopt;
}

}  // namespace parlune::tools
