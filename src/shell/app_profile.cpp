/*
 * Builds the window's web profile on disk. profile_folder derives one fixed folder from the user's
 * data location, the program name and the storage name. make_app_profile makes that folder and its
 * http-cache subfolder private, then points a named, persistent profile at both. A folder that
 * cannot be made private is only reported, so a profile is returned either way.
 */
#include "shell/app_profile.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <iostream>

#include "platform/private_folder.h"

namespace parlune::shell {
namespace {

// Goes through UTF-16 so the path's characters reach QString without a narrow-encoding step.
QString native(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

}  // namespace

std::filesystem::path profile_folder(const QString& storage_name) {
  const QString data_home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return std::filesystem::path(data_home.toStdU16String()) / QCoreApplication::applicationName().toStdU16String() /
         "profiles" / storage_name.toStdU16String();
}

std::unique_ptr<QWebEngineProfile> make_app_profile(const QString& storage_name) {
  const std::filesystem::path folder = profile_folder(storage_name);
  const std::filesystem::path cache = folder / "http-cache";
  for (const auto& place : {folder, cache}) {
    if (const auto made = platform::make_private_folder(place); !made.ok()) {
      std::cerr << "profile folder: " << made.error().message << std::endl;
    }
  }
  // A storage name makes the profile persistent; Qt's default profile keeps nothing.
  auto profile = std::make_unique<QWebEngineProfile>(storage_name);
  profile->setPersistentStoragePath(native(folder));
  profile->setCachePath(native(cache));
  profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  return profile;
}

}  // namespace parlune::shell
