#include "app/run.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

#include "app/scene_graph.h"
#include "app/setup.h"
#include "app/window_behaviour.h"
#include "app/window_icon.h"
#include "config/app_origin.h"
#include "crash/crash_hook.h"
#include "platform/single_instance.h"
#include "platform/stop_requests.h"
#include "platform/thread.h"
#include "services/autostart_service.h"
#include "services/global_shortcut/global_shortcut_service.h"
#include "services/fs_service.h"
#include "services/opener_service.h"
#include "services/own_program.h"
#include "services/path_service.h"
#include "services/link_service.h"
#include "services/process_service.h"
#include "services/updater/updater_service.h"
#include "shell/app_page.h"
#include "shell/app_profile.h"
#include "shell/app_scheme.h"
#include "shell/bridge/bridge_scripts.h"
#include "shell/bridge/command_router.h"
#include "shell/bridge/event_hub.h"
#include "shell/bridge/invoke_key.h"
#include "shell/bridge/ipc_endpoint.h"
#include "shell/clipboard_commands.h"
#include "shell/recent_input.h"
#include "shell/crash_commands.h"
#include "shell/main_window.h"
#include "shell/renderer_recovery.h"
#include "shell/window_commands.h"

namespace parlune::app {
namespace {

// Chromium refuses to start its sandbox as root (containers, CI); only then do we turn it off.
void disable_sandbox_when_root() {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QStringList program_arguments(int argc, char** argv) {
  QStringList out;
  for (int i = 1; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
  return out;
}

platform::Launch own_launch(const QStringList& launch_args, char* program) {
  platform::Launch launch{{QString::fromLocal8Bit(program).toStdString()}, QDir::currentPath().toStdString()};
  for (const QString& arg : launch_args) launch.args.push_back(arg.toStdString());
  return launch;
}

// The engine prints its whole set-up (GL, "Init Parameters") at every start; only a user's own
// QT_LOGGING_RULES, which take precedence over these, bring it back.
void quiet_engine_start() { QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false")); }

// Launches handed over before the event loop exists wait here; later ones are posted to it.
class LaunchInbox {
 public:
  // Runs on the event loop's thread for each launch.
  std::function<void(const platform::Launch&)> take;

  void put(platform::Launch launch) {
    const std::lock_guard lock(mutex_);
    if (app_ == nullptr) return waiting_.push_back(std::move(launch));
    post(std::move(launch));
  }
  void open(QCoreApplication& app) {
    const std::lock_guard lock(mutex_);
    app_ = &app;
    for (platform::Launch& launch : waiting_) post(std::move(launch));
    waiting_.clear();
  }

 private:
  void post(platform::Launch launch) {
    QMetaObject::invokeMethod(
        app_, [this, launch = std::move(launch)] {
          if (take) take(launch);
        },
        Qt::QueuedConnection);
  }
  std::mutex mutex_;
  QCoreApplication* app_ = nullptr;
  std::vector<platform::Launch> waiting_;
};

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

AppContext build_on_context_thread(const ContextBuilder& build_context) {
  AppContext context;
  const auto ran = platform::run_on_thread_and_join("app-context", kContextStackBytes,
                                                     [&] { context = build_context(); });
  if (!ran.ok()) crash::crash("unable to create thread with 8MiB stack: " + ran.error().message);
  return context;
}

}  // namespace

int run(int argc, char** argv, const ContextBuilder& build_context) {
  crash::install_crash_hook();
  quiet_engine_start();
  choose_scene_graph();
  const QStringList launch_args = program_arguments(argc, argv);
  AppContext context = build_on_context_thread(build_context);
  disable_sandbox_when_root();
  shell::register_app_scheme();

  // 1 single instance, first: a later launch hands over before it connects to the display.
  LaunchInbox inbox;
  platform::SingleInstance instance(context.config.product.identifier,
                                    [&inbox](platform::Launch launch) { inbox.put(std::move(launch)); });
  const platform::Launch launch = own_launch(launch_args, argv[0]);
  if (instance.claim(launch) == platform::SingleInstance::Claim::handed_over) return 0;

  // The program's arguments may come from a link clicked in a browser: neither Qt nor Chromium
  // gets to read switches from them. Only the program name is passed on.
  static int qt_argc = 1;
  static char* qt_argv[] = {argv[0], nullptr};
  QApplication qt_app(qt_argc, qt_argv);
  QApplication::setApplicationName(QString::fromStdString(context.config.product.name));
  QApplication::setWindowIcon(load_window_icon());
  // The window hides on close; only "quit" or an exit command ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  // Asked by the system to end (a session's logout, a service manager), it ends as its own quit does.
  if (const auto watched = platform::on_stop_request([] { QCoreApplication::exit(0); }); !watched.ok()) {
    std::cerr << "stop requests: " << watched.error().message << std::endl;
  }
  inbox.open(qt_app);
  instance.serve();

  const QString app_origin = QString::fromUtf8(config::kAppOrigin.data(), static_cast<qsizetype>(config::kAppOrigin.size()));
  const auto key = shell::draw_invoke_key();
  if (!key) crash::crash("no system random source for the invoke key");

  // Declared before the window, so it outlives the page made on it.
  const std::unique_ptr<QWebEngineProfile> profile = shell::make_app_profile(QString::fromStdString(context.profile_name));
  shell::install_app_scheme(profile.get(), std::move(context.assets));

  const config::PermissionSet& permissions = context.permissions;
  shell::CommandRouter router(*key, app_origin,
                              [&permissions](std::string_view cmd, std::string_view label,
                                             std::string_view origin) -> Result<> {
                                if (!config::needs_grant(permissions, cmd)) return {};
                                auto decision = config::check(permissions, cmd, label, origin);
                                if (decision.allowed) return {};
                                return Error{std::move(decision.refusal)};
                              });

  const config::WindowConfig& window_config = context.config.windows.front();
  const QUrl home(app_origin + '/' + QString::fromStdString(window_config.url));
  auto* page = new shell::AppPage(profile.get(), app_origin, home);
  shell::MainWindow window(window_config, page);

  QWebChannel channel;
  shell::IpcEndpoint endpoint(page, QString::fromStdString(window_config.label), router);
  channel.registerObject(QStringLiteral("ipc"), &endpoint);
  page->setWebChannel(&channel);
  shell::install_bridge_scripts(*page, shell::make_bridge_scripts(app_origin, *key));

  shell::EventHub events(endpoint);
  events.install(router);
  QObject::connect(page, &QWebEnginePage::loadStarted, [&events] { events.clear(); });
  QObject::connect(&window, &shell::MainWindow::resized, [&events](QSize size) {
    events.emit_event("window://resized", QJsonObject{{"width", size.width()}, {"height", size.height()}});
  });
  shell::add_window_commands(router, window);

  // 2 link schemes; the setup step registers them with the system.
  services::LinkService links(context.config.link_schemes, events);
  links.add_commands(router);
  links.take_launch(launch.args);
  inbox.take = [&links, &window](const platform::Launch& second) {
    links.take_launch(second.args);
    show_main_window(&window);
  };

  // Declared after the endpoint, so it is destroyed first: it waits for the work in flight,
  // whose replies go through the endpoint.
  QThreadPool workers;
  services::add_opener(router, workers, *page, app_origin,
                       {permissions.scopes.at("opener"), permissions.scopes.at("fs")});
  services::GlobalShortcutService shortcuts(endpoint);
  shortcuts.install(router);
  QObject::connect(page, &QWebEnginePage::loadStarted, &shortcuts, [&shortcuts] { shortcuts.unregister_all(); });
  services::add_fs_commands(router, workers, permissions.scopes.at("fs"));
  services::add_path_commands(router, workers);
  services::add_process_commands(router, launch_args, [&instance] { instance.release(); });
  services::add_autostart_commands(router, {.name = context.config.product.name,
                                            .program = services::own_program(),
                                            .args = {"--minimized"}});
  // Made by the setup step; kept until the event loop ends.
  std::unique_ptr<services::updater::UpdaterService> updater;
  shell::add_crash_commands(router);
  auto* input = new shell::RecentInput(window);
  shell::add_clipboard(router, *page, app_origin, window, *input);

  new HideOnClose(window);
  new shell::RendererRecovery(*page, home);
  page->load(home);
  // Started hidden, the window is never shown before it is asked for, so its view is not made.
  if (window_config.visible && !starts_hidden(launch_args)) window.show();
  const auto register_updater = [&]() -> Result<> {
    auto made = services::updater::register_updater(
        router, context.config, [&endpoint](double id, const QJsonValue& message) { endpoint.call_back(id, message); });
    if (!made.ok()) return std::move(made).error();
    updater = std::move(made).value();
    return {};
  };
  if (const auto set_up = setup_app({.main_window = &window,
                                    .launch_args = launch_args,
                                    .register_updater = register_updater,
                                    .register_link_schemes = [&] { return services::register_link_schemes(context.config); }});
      !set_up.ok()) {
    crash::crash("Failed to setup app: " + set_up.error().message);
  }
  const int code = QApplication::exec();
  // Before the application object goes: no launch is taken from here on.
  instance.release();
  return code;
}

}  // namespace parlune::app
