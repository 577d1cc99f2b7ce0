#pragma once

#include <QCoreApplication>
#include <QDir>
#include <filesystem>

#include "platform/executable_path.h"

namespace parlune::services {

// The running program's file as the system writes paths (backslashes on Windows), for the values
// other programs read back: autostart entries, link scheme registrations.
inline std::filesystem::path own_program() {
  if (auto path = platform::executable_path()) return *std::move(path);
  return std::filesystem::path(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdU16String());
}

}  // namespace parlune::services
