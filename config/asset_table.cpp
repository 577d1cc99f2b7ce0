/*
 * Reads the generated asset table: find locates an entry with one perfect-hash probe, get and
 * decompress_entry decode its brotli data into a buffer of exactly the stored raw size, and
 * page_hashes gathers the policy hashes for a page. The table keeps only a reference to the
 * generated data, so that data must outlive it. decompress_into streams through the decoder in
 * fixed blocks and fails on any stream whose decoded length differs from raw_size.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace parlune::config {
namespace {

// The decoder reads and writes in blocks of this size.
constexpr std::size_t kBlock = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

bool decompress_into(const AssetEntry& entry, char* out) {
  // The unique_ptr destroys the decoder state on every return path below.
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) return false;
  const std::uint8_t* next_in = entry.data;
  // in_left and out_left count bytes not yet handed to the decoder; avail_in and avail_out are the
  // current window, which the decoder shrinks as it consumes and produces.
  std::size_t in_left = entry.size;
  std::size_t avail_in = 0;
  auto* next_out = reinterpret_cast<std::uint8_t*>(out);
  std::size_t out_left = entry.raw_size;
  std::size_t avail_out = 0;
  for (;;) {
    if (avail_in == 0) {
      // Example: a 10000-byte stream is offered as windows of 4096, 4096 and 1808 bytes.
      avail_in = std::min(kBlock, in_left);
      in_left -= avail_in;
    }
    if (avail_out == 0) {
      avail_out = std::min(kBlock, out_left);
      out_left -= avail_out;
    }
    const auto result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes or a short stream mean the data is not what was stored.
        return avail_in == 0 && in_left == 0 && avail_out == 0 && out_left == 0;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The decoder wants more but every input byte has been given: the stream is truncated.
        if (avail_in == 0 && in_left == 0) return false;
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // Output is full at raw_size yet the stream has more to emit, so it decodes to more than
        // was stored.
        if (avail_out == 0 && out_left == 0) return false;
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return false;
    }
  }
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  const std::size_t slot_count = data_.entries.size();
  // Guards the modulo operations below against a zero divisor.
  if (slot_count == 0 || data_.displacements.empty()) return nullptr;
  const KeyHashes h = key_hashes(data_.key, path);
  const Displacement d = data_.displacements[bucket_of(h, data_.displacements.size())];
  // Every string maps to some slot, so whether the path is really stored shows only in the compare
  // that follows.
  const AssetEntry& entry = data_.entries[slot_of(h, d, slot_count)];
  return entry.path == path ? &entry : nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (!entry) return std::nullopt;
  std::string out;
  // A stored entry that fails to decode is reported the same way as a missing path.
  if (!decompress_entry(*entry, out)) return std::nullopt;
  return out;
}

PolicyHashes AssetTable::page_hashes(std::string_view path) const {
  PolicyHashes hashes;
  // Linear search over the pages; a path with no page record still receives the shell hashes.
  const auto page =
      std::find_if(data_.pages.begin(), data_.pages.end(), [path](const PageHashes& p) { return p.path == path; });
  if (page != data_.pages.end()) {
    hashes.scripts.assign(page->scripts.begin(), page->scripts.end());
    hashes.styles.assign(page->styles.begin(), page->styles.end());
  }
  // Shell script hashes are appended after the page's own, and styles get none of them.
  hashes.scripts.insert(hashes.scripts.end(), data_.shell_script_hashes.begin(), data_.shell_script_hashes.end());
  return hashes;
}

}  // namespace parlune::config
