#pragma once

#include <QString>
#include <filesystem>
#include <memory>

class QWebEngineProfile;

namespace parlune::shell {

// Where the profile named storage_name keeps its data: below the user's data folder for this
// program (on Linux the XDG data home), the same on every start.
std::filesystem::path profile_folder(const QString& storage_name);

// The window's persistent profile: local storage, IndexedDB, cookies and the HTTP cache in
// profile_folder(storage_name), made private to the user. After the QApplication exists; it must
// outlive every page made on it. A folder that cannot be made private is reported on the error
// stream, and the profile keeps what the engine can still store.
std::unique_ptr<QWebEngineProfile> make_app_profile(const QString& storage_name);

}  // namespace parlune::shell
