#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/setup.h"
#include "app/tray.h"
#include "child_process.h"
#include "platform/desktop_entry.h"
#include "temp_folder.h"

namespace {

struct SchemeCase {
  const char* name;
  std::vector<std::string> failing;
  std::vector<std::string> expected_tried;
  std::string expected_errors;
};

TEST(Setup, RegistersLinkSchemesInOrderAndStopsAtTheFirstFailure) {
  const std::vector<std::string> schemes = {"parlune", "tarnwicklive"};
  const SchemeCase cases[] = {
      {"both succeed", {}, {"parlune", "tarnwicklive"}, ""},
      {"the first fails", {"parlune"}, {"parlune"}, "deep-link register failed: cannot write parlune\n"},
      {"the second fails", {"tarnwicklive"}, {"parlune", "tarnwicklive"},
       "deep-link register failed: cannot write tarnwicklive\n"},
  };
  for (const SchemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tried;
    std::ostringstream errors;
    parlune::app::register_link_schemes(
        schemes,
        [&](const std::string& scheme) -> std::optional<std::string> {
          tried.push_back(scheme);
          if (std::find(c.failing.begin(), c.failing.end(), scheme) == c.failing.end()) return std::nullopt;
          return "cannot write " + scheme;
        },
        errors);
    EXPECT_EQ(tried, c.expected_tried);
    EXPECT_EQ(errors.str(), c.expected_errors);
  }
}

TEST(Setup, TrayMenuHoldsOpenAndQuitWithFixedTurkishTexts) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "setup_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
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
  EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 3) << child.output;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(local.path() / "Tarnwick Live" / "crashes")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << child.output;
  EXPECT_TRUE(read_file(files[0]).ends_with(":\nwindow icon")) << read_file(files[0]);
}

TEST(DesktopEntry, ExecValueKeepsEveryArgumentWhole) {
  using parlune::platform::desktop_exec_value;
  EXPECT_EQ(desktop_exec_value("/opt/parlune/parlune", {"--minimized"}), "/opt/parlune/parlune --minimized");
  EXPECT_EQ(desktop_exec_value("/home/a b/parlune", {"--minimized"}), "\"/home/a b/parlune\" --minimized");
  // Inside quotes ", `, $ and \ are escaped, % is doubled, and the string value escapes \ once more.
  EXPECT_EQ(desktop_exec_value("/x/\"q\" $HOME `id` 100%\\", {}), R"("/x/\\"q\\" \\$HOME \\`id\\` 100%%\\\\")");
  EXPECT_EQ(desktop_exec_value("/x/p", {""}), "/x/p \"\"");
  EXPECT_EQ(desktop_exec_value("/x/new\nline", {}), "\"/x/new\\nline\"");
}

}  // namespace
