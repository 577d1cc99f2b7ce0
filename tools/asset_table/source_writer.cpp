#include "tools/asset_table/source_writer.h"

#include <cstdio>
#include <string_view>

namespace parlune::tools {
namespace {

// A string literal; octal escapes keep any byte safe and never run into the next character.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", u);
      out += esc;
    }
  }
  return out + "\"";
}

std::string bytes_array(const std::string& name, std::string_view bytes) {
  std::string out = "const unsigned char " + name + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += i % 32 == 0 ? "\n" : "";
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
    out += ',';
  }
  return out + "\n};\n";
}

std::string string_array(const std::string& name, const std::vector<std::string>& items) {
  std::string out = "constexpr std::array<std::string_view, " + std::to_string(items.size()) + "> " + name + "{";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + literal(items[i]);
  return out + "};\n";
}

std::string hex64(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llxULL", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

std::string write_table_source(const BuiltTable& table) {
  std::string out =
      "// Generated from the web build by parlune_asset_table_gen. Do not edit.\n"
      "#include <array>\n#include <string_view>\n\n#include \"config/asset_table.h\"\n\n"
      "namespace parlune::config {\nnamespace {\n\n";
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    out += "// " + table.entries[i].path + "\n";
    out += bytes_array("kData" + std::to_string(i), table.entries[i].compressed);
  }
  out += "\nconstexpr std::array<Displacement, " + std::to_string(table.displacements.size()) + "> kDisplacements{{";
  for (std::size_t i = 0; i < table.displacements.size(); ++i) {
    out += (i ? ", {" : "{") + std::to_string(table.displacements[i].d1) + ", " +
           std::to_string(table.displacements[i].d2) + "}";
  }
  out += "}};\n\nconst std::array<AssetEntry, " + std::to_string(table.entries.size()) + "> kEntries{{\n";
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    const std::string data = "kData" + std::to_string(i);
    out += "    {" + literal(table.entries[i].path) + ", " + data + ", sizeof " + data + ", " +
           std::to_string(table.entries[i].raw_size) + "},\n";
  }
  out += "}};\n\n" + string_array("kShellScriptHashes", table.shell_script_hashes);
  std::string pages;
  for (std::size_t i = 0; i < table.pages.size(); ++i) {
    const std::string n = std::to_string(i);
    out += string_array("kPage" + n + "Scripts", table.pages[i].scripts);
    out += string_array("kPage" + n + "Styles", table.pages[i].styles);
    pages += "    {" + literal(table.pages[i].path) + ", kPage" + n + "Scripts, kPage" + n + "Styles},\n";
  }
  out += "const std::array<PageHashes, " + std::to_string(table.pages.size()) + "> kPages{{\n" + pages + "}};\n\n";
  out += "}  // namespace\n\nconst AssetTableData& embedded_asset_table() {\n";
  out += "  static const AssetTableData table{.key = {" + hex64(table.key.k0) + ", " + hex64(table.key.k1) + "},\n";
  out += "                                    .displacements = kDisplacements,\n";
  out += "                                    .entries = kEntries,\n";
  out += "                                    .shell_script_hashes = kShellScriptHashes,\n";
  out +=
      "                                    .pages = kPages};\n  return table;\n}\n\n}  // namespace parlune::config\n";
  return out;
}

}  // namespace parlune::tools
