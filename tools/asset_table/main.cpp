// Turns the web build into the asset table compiled into the program.
//   parlune_asset_table_gen --web DIR --out FILE [--shell-script FILE]...
// Each --shell-script is a script the shell injects into every page; its hash joins script-src.
#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tools/asset_table/source_writer.h"
#include "tools/asset_table/table_builder.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "parlune_asset_table_gen: %s\n", message.c_str());
  return 1;
}

// Leaves an unchanged output alone so the table is not recompiled for nothing.
bool write_if_changed(const std::string& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in && std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == text) return true;
  in.close();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace parlune::tools;
  if (sodium_init() < 0) return fail("libsodium did not start");
  std::string web, out;
  std::vector<std::string> scripts;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--web")
      web = argv[i + 1];
    else if (flag == "--out")
      out = argv[i + 1];
    else if (flag == "--shell-script")
      scripts.emplace_back(argv[i + 1]);
    else
      return fail("unknown option " + std::string(flag));
  }
  if (web.empty() || out.empty() || argc % 2 == 0) {
    return fail("usage: parlune_asset_table_gen --web DIR --out FILE [--shell-script FILE]...");
  }

  std::vector<std::string> script_hashes;
  for (const auto& script : scripts) {
    std::ifstream in(script, std::ios::binary);
    if (!in) return fail("cannot read " + script);
    script_hashes.push_back(sha256_source(std::string((std::istreambuf_iterator<char>(in)), {})));
  }
  auto files = read_web_files(web);
  if (auto* error = std::get_if<BuildError>(&files)) return fail(error->message);
  auto table = build_table(std::get<std::vector<WebFile>>(std::move(files)), std::move(script_hashes));
  if (auto* error = std::get_if<BuildError>(&table)) return fail(error->message);
  if (!write_if_changed(out, write_table_source(std::get<BuiltTable>(table)))) return fail("cannot write " + out);
  return 0;
}
