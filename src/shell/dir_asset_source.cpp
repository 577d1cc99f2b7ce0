#include "shell/dir_asset_source.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace parlune::shell {

DirAssetSource::DirAssetSource(QString root) : root_(std::move(root)) {}

std::optional<QByteArray> DirAssetSource::read(const std::string& asset_path) const {
  // asset_path is already normalised (no "..", no backslashes), so joining stays inside root_.
  QFile file(root_ + '/' + QString::fromStdString(asset_path));
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

}  // namespace parlune::shell
