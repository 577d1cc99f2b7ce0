#pragma once

#include <string>
#include <variant>

namespace parlune::services::updater {

// A value, or the text saying why there is none.
template <class T>
using Result = std::variant<T, std::string>;

template <class T>
const std::string* error_of(const Result<T>& r) {
  return std::get_if<std::string>(&r);
}

}  // namespace parlune::services::updater
