/*
 * Registers the page's fs commands and runs each one against a path confined to the Downloads
 * folder. Each call is checked on the calling thread: its path argument must be a text and its
 * options may name only the Download base folder. The path is then resolved through
 * place_in_downloads, and the file work runs on the shared worker pool. The answer is sent from
 * that worker thread through the call's Respond.
 */
#include "services/fs_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <span>

#include "platform/confined_files.h"
#include "platform/user_dirs.h"
#include "services/command_values.h"
#include "services/downloads_place.h"
#include "shell/bridge/command_router.h"

namespace parlune::services {
namespace {

using shell::CommandCall;
using shell::CommandResult;
using shell::Respond;

// The options beside a path: an object, or its JSON text when they travel as a header of a
// write. Only the base folder is understood; any other option is refused, not ignored.
Result<bool> below_downloads(const QJsonValue& options) {
  // A value that is not an object converts to an empty object, so missing or null options come out
  // as "not below Downloads".
  QJsonObject object = options.toObject();
  if (options.isString()) {
    // Options that travel as a write's header arrive as JSON text, so they are parsed here and
    // must hold an object.
    const QJsonDocument doc = QJsonDocument::fromJson(options.toString().toUtf8());
    if (!doc.isObject()) return Error{"options are not a JSON object"};
    object = doc.object();
  } else if (!options.isUndefined() && !options.isNull() && !options.isObject()) {
    return Error{"options are not an object"};
  }
  // Each key other than baseDir fails the whole call, so a page cannot rely on an option that is
  // silently dropped.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() != QLatin1String("baseDir")) return Error{"unsupported option: " + it.key().toStdString()};
  }
  const QJsonValue base = object.value("baseDir");
  if (base.isUndefined() || base.isNull()) return false;
  // Only the exact text "Download" is accepted; any other value, including another case, is
  // refused.
  if (base != QJsonValue("Download")) return Error{"unsupported baseDir: only Download is offered"};
  return true;
}

template <typename Work>
void handle_in_downloads(QThreadPool& workers, const config::Scope& scope, const CommandCall& call, Respond respond,
                         Work work) {
  // The arguments are checked before any work is queued, so a malformed call is answered at once
  // without touching the pool.
  const auto path = string_arg(call.args, QLatin1StringView("path"));
  if (!path) return respond(Error{"path is missing"});
  auto below = below_downloads(call.args.toObject().value("options"));
  if (!below.ok()) return respond(std::move(below).error());
  // Everything the worker needs is copied or moved into the task, since the call and its arguments
  // are gone by the time it runs.
  workers.start([scope, path = *path, below = below.value(), bytes = call.bytes, respond = std::move(respond),
                 work] {
    // Canonicalising the path and checking it against the scope touch the filesystem, so they run
    // on the worker, not the caller.
    auto place = place_in_downloads(path, below, scope, platform::download_dir());
    if (!place.ok()) return respond(std::move(place).error());
    respond(work(place.value(), bytes));
  });
}

CommandResult write(const DownloadsPlace& place, const QByteArray& bytes) {
  // The payload is viewed as raw bytes without a copy; the view lives only as long as `bytes` in
  // the task.
  const auto view = std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return done_answer(platform::write_file_below(place.root, place.relative, view));
}

CommandResult exists(const DownloadsPlace& place, const QByteArray&) {
  auto found = platform::exists_below(place.root, place.relative);
  // A failed probe answers with its error; otherwise the answer is a JSON true or false.
  if (!found.ok()) return std::move(found).error();
  return QJsonValue(found.value());
}

}  // namespace

void add_fs_commands(shell::CommandRouter& router, QThreadPool& workers, config::Scope scope) {
  // `workers` is captured by reference in every handler and `scope` by copy, so each command
  // checks against the scope given here.
  const auto add = [&](const char* cmd, CommandResult (*work)(const DownloadsPlace&, const QByteArray&)) {
    router.add(cmd, [&workers, scope, work](const CommandCall& call, Respond respond) {
      handle_in_downloads(workers, scope, call, std::move(respond), work);
    });
  };
  add("plugin:fs|exists", exists);
  // A text write arrives as its UTF-8 bytes, like any other write.
  add("plugin:fs|write_file", write);
  // Both write commands share one writer, so text and binary writes take the same confinement and
  // the same byte path.
  add("plugin:fs|write_text_file", write);
}

}  // namespace parlune::services
