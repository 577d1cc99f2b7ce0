/*
 * Runs a child program that crashes while building its application context. The child must fail,
 * Qt's platform layer must never report anything, and exactly one crash text must be written that
 * names the failing source file and the reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "temp_folder.h"

TEST(StartUp, CrashWhileBuildingTheContextLeavesOneCrashTextAndNoWindow) {
  TempFolder local;
  // No display: had start-up gone past the context, creating the window would fail differently.
  unsetenv("DISPLAY");
  const ChildResult child = run_child(PARLUNE_CONTEXT_CRASH_CHILD, "--minimized", local.path());
  // Passes on any non-zero exit or on death by a signal.
  EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
  EXPECT_EQ(child.output.find("qt.qpa"), std::string::npos) << "reached Qt: " << child.output;

  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(local.path() / "Tarnwick Live" / "crashes")) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u) << child.output;
  const std::string text = read_file(files[0]);
  EXPECT_TRUE(text.starts_with("v0.1.0 panicked at ")) << text;
  EXPECT_NE(text.find("context_crash_child.cpp:"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(":\nthe application context could not be built")) << text;
}
