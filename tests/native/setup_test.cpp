/*
 * Checks the application setup step, the tray menu, the crash raised when no default window icon
 * is set, and the quoting of a desktop entry's Exec value. setup_app receives callbacks that
 * register the updater and the link schemes, so each test can make them fail and count how often
 * they are called. The crash case runs a separate child program and reads the crash report it
 * leaves under a temporary local data folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/setup.h"
#include "app/tray.h"
#include "child_process.h"
#include "platform/desktop_entry.h"
#include "temp_folder.h"

namespace {

TEST(Setup, AnUpdaterFailureEndsTheSetupWhileALinkSchemeFailureIsOnlyReported) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TempFolder local;  // the clean-up thread looks for a former installation here
  // Pointing LOCALAPPDATA at the temporary folder keeps anything written there inside a folder
  // that is removed afterwards.
  qputenv("LOCALAPPDATA", local.path().c_str());
  int argc = 1;
  char name[] = "setup_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // A default window icon is set first; without one, setup crashes, as the crash test below shows.
  QPixmap icon(16, 16);
  icon.fill(Qt::red);
  QApplication::setWindowIcon(QIcon(icon));

  int link_attempts = 0;
  const auto links_fail = [&]() -> parlune::Result<> {
    ++link_attempts;
    return parlune::Error{"cannot write the entry"};
  };
  const auto failed = parlune::app::setup_app(
      {.main_window = {},
       .launch_args = {},
       .register_updater = [] { return parlune::Result<>(parlune::Error{"no usable update key"}); },
       .register_link_schemes = links_fail});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "no usable update key");
  // The updater is registered before the link schemes and its failure returns at once, so the link
  // callback is never reached.
  EXPECT_EQ(link_attempts, 0);

  std::ostringstream errors;
  // std::cerr is redirected to capture the report of the link failure, and it is restored before
  // the checks.
  std::streambuf* const kept = std::cerr.rdbuf(errors.rdbuf());
  const auto went_on = parlune::app::setup_app(
      {.main_window = {},
       .launch_args = {},
       .register_updater = [] { return parlune::Result<>(); },
       .register_link_schemes = links_fail});
  std::cerr.rdbuf(kept);
  EXPECT_TRUE(went_on.ok());
  EXPECT_EQ(link_attempts, 1);
  // A link-scheme failure only produces this one line, and setup still succeeds.
  EXPECT_EQ(errors.str(), "deep-link register failed: cannot write the entry\n");
}

TEST(Setup, TrayMenuHoldsOpenAndQuitWithFixedTurkishTexts) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "setup_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // The caller takes ownership of the returned menu, here through a unique_ptr.
  const std::unique_ptr<QMenu> menu(parlune::app::build_tray_menu({}));
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->objectName(), "open");
  EXPECT_EQ(items[0]->text(), QString::fromUtf8("Aç"));
  EXPECT_EQ(items[1]->objectName(), "quit");
  EXPECT_EQ(items[1]->text(), QString::fromUtf8("Çıkış"));
  for (QAction* item : items) {
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->shortcut().isEmpty());
  }
}

TEST(Setup, WithoutADefaultWindowIconTheProgramCrashesWithWindowIcon) {
  TempFolder local;
  const ChildResult child = run_child(PARLUNE_SETUP_CRASH_CHILD, "-", local.path());
  // Exit code 3 means setup returned. Any other ending, including death by a signal, counts as the
  // expected crash.
  EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 3) << child.output;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(local.path() / "Tarnwick Live" / "crashes")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << child.output;
  // The report ends with a colon, a newline and the reason text.
  EXPECT_TRUE(read_file(files[0]).ends_with(":\nwindow icon")) << read_file(files[0]);
}

TEST(DesktopEntry, ExecValueKeepsEveryArgumentWhole) {
  using parlune::platform::desktop_exec_value;
  EXPECT_EQ(desktop_exec_value("/opt/parlune/parlune", {"--minimized"}), "/opt/parlune/parlune --minimized");
  // A path containing a space is quoted, while plain arguments stay bare.
  EXPECT_EQ(desktop_exec_value("/home/a b/parlune", {"--minimized"}), "\"/home/a b/parlune\" --minimized");
  // Inside quotes ", `, $ and \ are escaped, % is doubled, and the string value escapes \ once more.
  EXPECT_EQ(desktop_exec_value("/x/\"q\" $HOME `id` 100%\\", {}), R"("/x/\\"q\\" \\$HOME \\`id\\` 100%%\\\\")");
  // An empty argument is kept as an empty quoted pair rather than vanishing.
  EXPECT_EQ(desktop_exec_value("/x/p", {""}), "/x/p \"\"");
  EXPECT_EQ(desktop_exec_value("/x/new\nline", {}), "\"/x/new\\nline\"");
}

}  // namespace
