/*
 * Puts the program's icon in the system tray, with a menu to open the window or quit. Icon clicks
 * and menu choices go to the two handlers below. The handlers either show the main window or end
 * the event loop with code 0.
 */
#include "app/tray.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "crash/crash_hook.h"

namespace parlune::app {
namespace {

struct MenuItem {
  const char* id;
  const char* text;
};

// Fixed texts, whatever the interface's language.
constexpr MenuItem kMenuItems[] = {{"open", "Aç"}, {"quit", "Çıkış"}};

}  // namespace

QMenu* build_tray_menu(const MainWindowRef& window) {
  // The menu has no parent; it is freed when the tray icon is destroyed, through the connection
  // build_tray makes.
  auto* menu = new QMenu();
  for (const MenuItem& item : kMenuItems) {
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    const QString id = QString::fromLatin1(item.id);
    action->setObjectName(id);
    // Each action keeps its id both as its object name and in the lambda, which holds its own copy
    // of the window reference.
    QObject::connect(action, &QAction::triggered, [window, id] { handle_tray_menu_event(window, id); });
  }
  return menu;
}

void build_tray(const MainWindowRef& window) {
  const QIcon image = QApplication::windowIcon();
  // A tray icon needs an image, so a null window icon ends the program here.
  if (image.isNull()) crash::crash("window icon");
  auto* icon = new QSystemTrayIcon(image, qApp);
  // Left to the application's own destruction, the icon would outlive the widget machinery it needs.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, icon, &QObject::deleteLater);
  icon->setToolTip(QStringLiteral("Parlune"));
  QMenu* menu = build_tray_menu(window);
  QObject::connect(icon, &QObject::destroyed, menu, &QObject::deleteLater);
  icon->setContextMenu(menu);
  platform::watch_tray_events(*icon, [window](const platform::TrayEvent& event) { handle_tray_icon_event(window, event); });
  icon->show();
}

void handle_tray_icon_event(const MainWindowRef& window, const platform::TrayEvent& event) {
  // Only the release of a left click shows the window; presses and other buttons do nothing.
  if (event.kind == platform::TrayEvent::Kind::Click && event.button == Qt::LeftButton && event.released) {
    show_main_window(window);
  }
}

void handle_tray_menu_event(const MainWindowRef& window, const QString& id) {
  // Unknown ids are ignored. "quit" ends the loop even though closing the window does not.
  if (id == QLatin1String("open")) show_main_window(window);
  else if (id == QLatin1String("quit")) QCoreApplication::exit(0);
}

}  // namespace parlune::app
