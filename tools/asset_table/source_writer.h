#pragma once

#include <string>

#include "tools/asset_table/table_builder.h"

namespace parlune::tools {

// C++ source that defines config::embedded_asset_table() with exactly this table. The text
// depends on the table alone, so the same web build gives the same bytes.
std::string write_table_source(const BuiltTable& table);

}  // namespace parlune::tools
