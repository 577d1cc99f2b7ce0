// Serving the entry script (the one the page names) from the embedded table, side by side with a bare one-shot brotli
// decode and a plain copy of the same bytes; then table lookups against a std::unordered_map.
#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/app_config.h"
#include "config/asset_request.h"
#include "config/asset_table.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace parlune::config;

// Writes to a volatile cannot be dropped, so each contender's result stays observable and its work
// cannot be optimised away.
volatile unsigned sink = 0;

template <typename Fn>
double seconds_of(Fn&& fn, int reps) {
  const auto start = Clock::now();
  for (int i = 0; i < reps; ++i) fn();
  // Average time of one call: total elapsed over reps.
  return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

// Median of interleaved rounds, so drift in machine load hits every contender alike.
template <std::size_t N>
std::array<double, N> race(std::array<std::function<void()>, N> contenders, int rounds, int reps) {
  std::array<std::vector<double>, N> times;
  for (int r = 0; r < rounds; ++r) {
    // Inside each round every contender runs once, so the contenders alternate rather than running
    // in blocks.
    for (std::size_t i = 0; i < N; ++i) times[i].push_back(seconds_of(contenders[i], reps));
  }
  std::array<double, N> medians{};
  for (std::size_t i = 0; i < N; ++i) {
    std::sort(times[i].begin(), times[i].end());
    // With 15 rounds this picks sorted index 7, the middle value.
    medians[i] = times[i][times[i].size() / 2];
  }
  return medians;
}

}  // namespace

int main() {
  const AssetTable table(embedded_asset_table());
  const ContentSecurityPolicy policy = build_app_config(compiled_service_origins()).policy;

  // The main script is the one the page names; the others (room code, workers, worklets, service
  // bindings) load later.
  const std::optional<std::string> page = table.get("/index.html");
  // Looks for the first script source under /assets/ in the decoded page; a missing page or no
  // match leaves main_path empty.
  const std::size_t src = page ? page->find("src=\"/assets/") : std::string::npos;
  // src + 5 skips the five characters of src=" so the cut starts at the slash; example:
  // src="/assets/index-abc.js" yields "/assets/index-abc.js".
  const std::string main_path = src == std::string::npos ? "" : page->substr(src + 5, page->find('"', src + 5) - src - 5);
  const AssetEntry* main_script = table.find(main_path);
  std::size_t stored = 0, raw = 0;
  std::vector<const AssetEntry*> later;
  for (const auto& e : table.entries()) {
    stored += e.size;
    raw += e.raw_size;
    // Every .js entry except the entry script is collected for the report below.
    if (e.path.ends_with(".js") && &e != main_script) later.push_back(&e);
  }
  // Reached when the page named no script found in the table; the totals above are discarded.
  if (!main_script) {
    std::fprintf(stderr, "asset_serve: the page names no script of the table\n");
    return 1;
  }
  const std::string path(main_script->path);
  // Decoded once up front so the copy contender measures only a copy of the final bytes.
  const std::string plain = *table.get(path);

  // Three contenders over the same script: the full serve path (lookup, candidate keys, block
  // decode, policy and type), a one-shot decode into a presized buffer, and a plain copy; 15
  // rounds of 20 calls each.
  const auto decode = race<3>({[&] {
                                 std::string body;
                                 serve_request(table, policy, path, body);
                                 // Reading one byte of the body ties the result to sink.
                                 sink = sink + static_cast<unsigned char>(body[body.size() / 2]);
                               },
                               [&] {
                                 std::string body(main_script->raw_size, '\0');
                                 std::size_t size = body.size();
                                 // size is an in-out parameter: the buffer's capacity on entry,
                                 // the decoded length on return.
                                 BrotliDecoderDecompress(main_script->size, main_script->data, &size,
                                                         reinterpret_cast<std::uint8_t*>(body.data()));
                                 sink = sink + static_cast<unsigned char>(body[body.size() / 2]);
                               },
                               [&] {
                                 std::string body(plain.size(), '\0');
                                 std::memcpy(body.data(), plain.data(), plain.size());
                                 sink = sink + static_cast<unsigned char>(body[body.size() / 2]);
                               }},
                              15, 20);

  std::vector<std::string_view> paths;
  // A second list of std::string keys lets the map side search with its own key type while the
  // table side keeps string_view.
  std::vector<std::string> path_strings;
  std::unordered_map<std::string, const AssetEntry*> map;
  for (const auto& e : table.entries()) {
    paths.push_back(e.path);
    path_strings.emplace_back(e.path);
    map.emplace(std::string(e.path), &e);
  }
  // Each call looks up every path once, all of them hits; 15 rounds of 20000 calls.
  const auto lookup = race<2>({[&] {
                                 for (const auto p : paths)
                                   sink = sink + static_cast<unsigned>(table.find(p) != nullptr);
                               },
                               [&] {
                                 for (const auto& p : path_strings)
                                   sink = sink + static_cast<unsigned>(map.find(p) != map.end());
                               }},
                              15, 20000);

  // Raw size in decimal megabytes; dividing by seconds per call gives MB/s.
  const double mb = static_cast<double>(main_script->raw_size) / 1e6;
  // Seconds per call times 1e9 over the path count gives nanoseconds per lookup; example: 50 paths
  // at 2 µs per call is 40 ns.
  const double per_lookup = 1e9 / static_cast<double>(paths.size());
  // What the entry names (its start chunk, imported at once) loads with it, before the first screen.
  const std::string entry_text = table.get(path).value_or("");
  const auto loads_with_entry = [&](const AssetEntry* e) {
    // rfind yields npos when there is no slash, and npos + 1 wraps to 0, so the whole path is then
    // used as the name.
    const std::string_view name = e->path.substr(e->path.rfind('/') + 1);
    // A substring test: any occurrence of the file name in the script text counts as loading with
    // it.
    return entry_text.find(name) != std::string::npos;
  };
  // Start totals begin with the entry script itself and grow by each later script it names.
  std::size_t start_raw = main_script->raw_size, start_stored = main_script->size;
  for (const AssetEntry* e : later) {
    if (!loads_with_entry(e)) continue;
    start_raw += e->raw_size;
    start_stored += e->size;
  }
  std::printf("entry script %s (the one the page names): raw %zu bytes, brotli %zu; with what loads with it, raw %zu, brotli %zu\n",
              path.c_str(), main_script->raw_size, main_script->size, start_raw, start_stored);
  // Largest decoded size first.
  std::sort(later.begin(), later.end(), [](const AssetEntry* a, const AssetEntry* b) { return a->raw_size > b->raw_size; });
  for (const AssetEntry* e : later) {
    // Both labels are 13 characters wide, so the paths line up.
    std::printf("  %s %.*s: raw %zu bytes, brotli %zu\n", loads_with_entry(e) ? "loads with it" : "loaded later ",
                static_cast<int>(e->path.size()), e->path.data(), e->raw_size, e->size);
  }
  std::printf("serve (lookup + 4 KiB block decode): %8.1f MB/s  %7.3f ms\n", mb / decode[0], decode[0] * 1e3);
  std::printf("one-shot BrotliDecoderDecompress:     %8.1f MB/s  %7.3f ms\n", mb / decode[1], decode[1] * 1e3);
  std::printf("memcpy of the decoded bytes:          %8.1f MB/s  %7.3f ms\n", mb / decode[2], decode[2] * 1e3);
  // Above 1 means the serve path is slower than the one-shot decode.
  std::printf("ratio serve / one-shot decode: %.3f\n", decode[0] / decode[1]);
  std::printf("ratio serve / memcpy: %.1f\n", decode[0] / decode[2]);
  std::printf("lookup over %zu paths: table %.1f ns, unordered_map %.1f ns, ratio table / map %.3f\n", paths.size(),
              lookup[0] * per_lookup, lookup[1] * per_lookup, lookup[0] / lookup[1]);
  std::printf("all assets: stored %zu bytes, raw %zu bytes, ratio stored / raw %.3f\n", stored, raw,
              static_cast<double>(stored) / static_cast<double>(raw));
  return 0;
}
