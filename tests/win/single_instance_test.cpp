// One running instance per session: a later launch hands its arguments over and ends.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/single_instance.h"
#include "platform/launch_message.h"
#include "platform/win/text.h"
#include "test_support.h"

using parlune::platform::Launch;
using parlune::platform::SingleInstance;
using parlune::platform::win::narrow;

namespace {

constexpr const char* kIdentifier = "com.kelm.tarnwicklive.test";
// A handover is only taken when COPYDATASTRUCT's dwData holds this tag; the second test shows that
// a correct body under tag 1 is refused.
constexpr ULONG_PTR kTag = 0x504C4E31;  // the tag handovers carry

// The Launch this process claims with, as {args, working_folder}: one argument and a folder.
Launch own_launch() { return {{"C:\\p\\parlune.exe"}, "C:\\"}; }

// Collects what the listener thread receives.
class Inbox {
 public:
  // Called from the listener's thread while the test thread reads, so both methods hold the lock.
  void take(Launch launch) {
    std::scoped_lock hold(lock_);
    launches_.push_back(std::move(launch));
  }
  // Returns a copy, so callers can inspect it without holding the lock while new launches arrive.
  std::vector<Launch> launches() {
    std::scoped_lock hold(lock_);
    return launches_;
  }

 private:
  std::mutex lock_;
  std::vector<Launch> launches_;
};

TEST(SingleInstance, ASecondProcessHandsOverItsArgumentsAndWorkingFolderAndExitsZero) {
  Inbox inbox;
  SingleInstance instance(kIdentifier, [&](Launch l) { inbox.take(std::move(l)); });
  // The first claim must make this process the running instance, so it is the one that listens.
  ASSERT_EQ(instance.claim(own_launch()), SingleInstance::Claim::running_instance);

  // The folder name and the link carry non-ASCII characters, so the working folder and the
  // argument must survive conversion to the narrow form on both sides.
  TempFolder folder(L"parlune-\u00C7\u0131k\u0131\u015F");
  const std::wstring link = L"parlune://join/\u00F6zel-oda?k=\u00E7\u0131";
  // The empty argument and "two words" check quoting: each must arrive as exactly one argument.
  const ChildResult child = run_child({L"second-launch", L"com.kelm.tarnwicklive.test", link, L"two words", L""},
                                      folder.path().wstring());
  // The child exits 0 only when its claim returned handed_over; the child's output is shown on
  // failure.
  EXPECT_EQ(child.exit_code, 0u) << child.output;

  // The hand-off is a sent message: it has been taken by the time the second process ends.
  const auto launches = inbox.launches();
  ASSERT_EQ(launches.size(), 1u);
  const Launch& launch = launches[0];
  // Six arguments: the child's own program path followed by the five passed in.
  ASSERT_EQ(launch.args.size(), 6u);
  EXPECT_TRUE(launch.args[0].ends_with("\\win_child.exe")) << launch.args[0];
  EXPECT_EQ(launch.args[1], "second-launch");
  EXPECT_EQ(launch.args[2], "com.kelm.tarnwicklive.test");
  EXPECT_EQ(launch.args[3], narrow(link));
  EXPECT_EQ(launch.args[4], "two words");
  EXPECT_EQ(launch.args[5], "");
  EXPECT_EQ(launch.working_folder, narrow(folder.path().wstring()));
}

TEST(SingleInstance, IgnoresWhatOtherProgramsSendToItsWindow) {
  Inbox inbox;
  SingleInstance instance(kIdentifier, [&](Launch l) { inbox.take(std::move(l)); });
  ASSERT_EQ(instance.claim(own_launch()), SingleInstance::Claim::running_instance);
  // HWND_MESSAGE limits the search to message-only windows, whose class name is built from the
  // identifier.
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"com.kelm.tarnwicklive.test-single-instance", nullptr);
  ASSERT_NE(window, nullptr);

  std::string good = parlune::platform::handover_message({{"x"}, "C:\\w"});
  // One byte short and one byte too many must both be refused, so only a message of exactly the
  // encoded length is taken.
  std::string truncated = good.substr(0, good.size() - 1);
  std::string trailing = good + "!";
  const auto send = [window](ULONG_PTR tag, std::string& bytes) {
    COPYDATASTRUCT data{tag, static_cast<DWORD>(bytes.size()), bytes.data()};
    return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  };
  // SendMessageW returns the window's answer; FALSE means the message was refused.
  EXPECT_EQ(send(1, good), FALSE);
  EXPECT_EQ(send(kTag, truncated), FALSE);
  EXPECT_EQ(send(kTag, trailing), FALSE);
  // Closing the window from outside must not stop the listener either; the launch below proves
  // that it still answers.
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(inbox.launches().empty());

  // Still listening: a real second launch gets through.
  EXPECT_EQ(run_child({L"second-launch", L"com.kelm.tarnwicklive.test"}).exit_code, 0u);
  EXPECT_EQ(inbox.launches().size(), 1u);
}

TEST(SingleInstance, OnlyInstancesOfTheSameIdentifierMeet) {
  // The child claims "com.example.other" and gets exit 10, so it became a running instance despite
  // this one holding kIdentifier.
  SingleInstance instance(kIdentifier, [](Launch) {});
  ASSERT_EQ(instance.claim(own_launch()), SingleInstance::Claim::running_instance);
  // Another program's launch becomes a running instance of its own (exit 10 in the child).
  EXPECT_EQ(run_child({L"second-launch", L"com.example.other"}).exit_code, 10u);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheRunningInstanceGoesOrReleasesIt) {
  {
    SingleInstance first(kIdentifier, [](Launch) {});
    ASSERT_EQ(first.claim(own_launch()), SingleInstance::Claim::running_instance);
  }
  SingleInstance again(kIdentifier, [](Launch) {});
  ASSERT_EQ(again.claim(own_launch()), SingleInstance::Claim::running_instance);
  // After release() the child claims and gets exit 10, so the lock is free even while this object
  // lives.
  again.release();
  EXPECT_EQ(run_child({L"second-launch", L"com.kelm.tarnwicklive.test"}).exit_code, 10u);
}

TEST(SingleInstance, AnIdentifierThatCannotNameALockRunsAlone) {
  for (const char* identifier : {"", "com\\kelm"}) {
    SingleInstance first(identifier, [](Launch) {});
    SingleInstance second(identifier, [](Launch) {});
    // Neither claim reports a handover, so an identifier like "" or "com\\kelm" never blocks a
    // launch.
    EXPECT_EQ(first.claim(own_launch()), SingleInstance::Claim::running_instance) << identifier;
    EXPECT_EQ(second.claim(own_launch()), SingleInstance::Claim::running_instance) << identifier;
  }
}

}  // namespace
