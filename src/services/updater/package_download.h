#pragma once

#include <QUrl>
#include <QtGlobal>
#include <filesystem>
#include <functional>
#include <optional>

#include "services/updater/minisign.h"
#include "result/result.h"
#include "services/updater/staged_file.h"

class QNetworkAccessManager;

namespace parlune::services::updater {

// A complete download, not yet verified.
struct DownloadedPackage {
  StagedFile file;
  FileHash hash;
};

struct DownloadEvents {
  std::function<void(std::optional<qint64> content_length)> started;
  std::function<void(qint64 chunk_length)> progress;
  std::function<void(Result<DownloadedPackage>)> done;  // once, after everything else
};

// Streams `url` into a new file in `folder`, hashing it as it arrives.
void download_package(QNetworkAccessManager& network, const QUrl& url, const std::filesystem::path& folder,
                      DownloadEvents events);

}  // namespace parlune::services::updater
