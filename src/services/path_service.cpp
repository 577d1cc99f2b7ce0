/*
 * Registers the plugin:path commands on the router. Each handler reads its arguments from the
 * call's JSON object, answers a missing or mistyped one with an Error, and otherwise responds with
 * the result of a path_ops function. Only resolve_directory moves to the worker pool, where it
 * looks up the Downloads folder; the others respond within the handler. add_on_path and
 * add_on_paths hold the shared argument checks for a single path and for a list of paths.
 */
#include "services/path_service.h"

#include <QJsonArray>
#include <QThreadPool>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/user_dirs.h"
#include "services/command_values.h"
#include "services/path_ops.h"
#include "shell/bridge/command_router.h"

namespace parlune::services {
namespace {

using shell::CommandCall;
using shell::Respond;

QJsonValue text(const std::string& s) { return QString::fromStdString(s); }

// Gives a list only when the argument is an array whose items are all strings; one non-string item
// rejects the whole list rather than being skipped.
std::optional<std::vector<std::string>> string_list(const QJsonValue& args, QLatin1StringView name) {
  const QJsonValue value = args.toObject().value(name);
  if (!value.isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (const QJsonValue& item : value.toArray()) {
    if (!item.isString()) return std::nullopt;
    out.push_back(item.toString().toStdString());
  }
  return out;
}

// Handlers of the commands that take one path and give one value.
template <typename Op>
void add_on_path(shell::CommandRouter& router, const char* cmd, Op op) {
  router.add(cmd, [op](const CommandCall& call, Respond respond) {
    const auto path = string_arg(call.args, QLatin1StringView("path"));
    if (!path) return respond(Error{"path is missing"});
    // op also gets the whole argument object, so basename can read its optional ext.
    respond(op(*path, call.args));
  });
}

template <typename Op>
void add_on_paths(shell::CommandRouter& router, const char* cmd, Op op) {
  router.add(cmd, [op](const CommandCall& call, Respond respond) {
    const auto paths = string_list(call.args, QLatin1StringView("paths"));
    if (!paths) return respond(Error{"paths must be a list of strings"});
    respond(op(*paths));
  });
}

}  // namespace

void add_path_commands(shell::CommandRouter& router, QThreadPool& workers) {
  // Only the Downloads folder is offered: it is the one folder the page may use.
  router.add("plugin:path|resolve_directory", [&workers](const CommandCall& call, Respond respond) {
    // A missing key, another name or a non-string value all compare unequal and are refused.
    if (call.args.toObject().value("directory") != QJsonValue("Download")) {
      return respond(Error{"unknown directory: only Download is offered"});
    }
    // path is optional; without it the answer is the folder itself.
    const auto rest = string_arg(call.args, QLatin1StringView("path"));
    workers.start([rest, respond = std::move(respond)] {
      const auto dir = platform::download_dir();
      if (!dir) return respond(Error{"the Downloads folder is unknown"});
      // With a path, the answer goes through join_paths, so it is normalized and has no trailing
      // separator.
      respond(text(rest ? join_paths({dir->string(), *rest}) : dir->string()));
    });
  });
  add_on_paths(router, "plugin:path|join", [](const auto& paths) { return text(join_paths(paths)); });
  add_on_paths(router, "plugin:path|resolve", [](const auto& paths) -> shell::CommandResult {
    std::error_code ec;
    // The error_code form reports a failure here instead of throwing.
    const auto cwd = std::filesystem::current_path(ec);
    if (ec) return Error{"the current folder is unknown"};
    return text(resolve_paths(paths, cwd));
  });
  add_on_path(router, "plugin:path|normalize", [](const std::string& p, const QJsonValue&) { return text(normalize_path(p)); });
  add_on_path(router, "plugin:path|dirname", [](const std::string& p, const QJsonValue&) { return text(dirname_of(p)); });
  add_on_path(router, "plugin:path|extname", [](const std::string& p, const QJsonValue&) { return text(extname_of(p)); });
  add_on_path(router, "plugin:path|is_absolute",
              [](const std::string& p, const QJsonValue&) { return QJsonValue(is_absolute_path(p)); });
  add_on_path(router, "plugin:path|basename", [](const std::string& p, const QJsonValue& args) {
    // When no ext is given, it becomes "", so nothing is stripped.
    return text(basename_of(p, string_arg(args, QLatin1StringView("ext")).value_or("")));
  });
}

}  // namespace parlune::services
