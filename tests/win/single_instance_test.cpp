// One running instance per session: a later launch hands its arguments over and ends.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/single_instance.h"
#include "platform/win/launch_message.h"
#include "platform/win/text.h"
#include "test_support.h"

using parlune::platform::SecondLaunch;
using parlune::platform::win::narrow;

namespace {

constexpr const char* kIdentifier = "com.kelm.tarnwicklive.test";

// Collects what the listener thread receives.
class Inbox {
 public:
  void take(SecondLaunch launch) {
    std::scoped_lock hold(lock_);
    launches_.push_back(std::move(launch));
  }
  std::vector<SecondLaunch> launches() {
    std::scoped_lock hold(lock_);
    return launches_;
  }

 private:
  std::mutex lock_;
  std::vector<SecondLaunch> launches_;
};

TEST(SingleInstance, ASecondProcessHandsOverItsArgumentsAndWorkingFolderAndExitsZero) {
  Inbox inbox;
  auto claimed = parlune::platform::claim_single_instance(kIdentifier, [&](SecondLaunch l) { inbox.take(std::move(l)); });
  ASSERT_TRUE(claimed.ok()) << claimed.error().message;
  ASSERT_TRUE(claimed.value());

  TempFolder folder(L"parlune-\u00C7\u0131k\u0131\u015F");
  const std::wstring link = L"parlune://join/\u00F6zel-oda?k=\u00E7\u0131";
  const ChildResult child = run_child({L"second-launch", L"com.kelm.tarnwicklive.test", link, L"two words", L""},
                                      folder.path().wstring());
  EXPECT_EQ(child.exit_code, 0u) << child.output;

  // The hand-off is a sent message: it has been taken by the time the second process ends.
  const auto launches = inbox.launches();
  ASSERT_EQ(launches.size(), 1u);
  const SecondLaunch& launch = launches[0];
  ASSERT_EQ(launch.arguments.size(), 6u);
  EXPECT_TRUE(launch.arguments[0].ends_with("\\win_child.exe")) << launch.arguments[0];
  EXPECT_EQ(launch.arguments[1], "second-launch");
  EXPECT_EQ(launch.arguments[2], "com.kelm.tarnwicklive.test");
  EXPECT_EQ(launch.arguments[3], narrow(link));
  EXPECT_EQ(launch.arguments[4], "two words");
  EXPECT_EQ(launch.arguments[5], "");
  EXPECT_EQ(launch.working_folder, narrow(folder.path().wstring()));
}

TEST(SingleInstance, IgnoresWhatOtherProgramsSendToItsWindow) {
  Inbox inbox;
  auto claimed = parlune::platform::claim_single_instance(kIdentifier, [&](SecondLaunch l) { inbox.take(std::move(l)); });
  ASSERT_TRUE(claimed.ok() && claimed.value());
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"com.kelm.tarnwicklive.test-single-instance", nullptr);
  ASSERT_NE(window, nullptr);

  std::wstring good = parlune::platform::win::encode_launch(L"C:\\w", {L"x"});
  std::wstring unterminated = L"C:\\w";
  COPYDATASTRUCT wrong_tag{1, static_cast<DWORD>(good.size() * sizeof(wchar_t)), good.data()};
  COPYDATASTRUCT malformed{parlune::platform::win::kLaunchMessageTag,
                           static_cast<DWORD>(unterminated.size() * sizeof(wchar_t)), unterminated.data()};
  EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&wrong_tag)), FALSE);
  EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&malformed)), FALSE);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(inbox.launches().empty());

  // Still listening: a real second launch gets through.
  EXPECT_EQ(run_child({L"second-launch", L"com.kelm.tarnwicklive.test"}).exit_code, 0u);
  EXPECT_EQ(inbox.launches().size(), 1u);
}

TEST(SingleInstance, OnlyInstancesOfTheSameIdentifierMeet) {
  auto claimed = parlune::platform::claim_single_instance(kIdentifier, [](SecondLaunch) {});
  ASSERT_TRUE(claimed.ok() && claimed.value());
  // Another program's launch becomes a running instance of its own (exit 10 in the child).
  EXPECT_EQ(run_child({L"second-launch", L"com.example.other"}).exit_code, 10u);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheRunningInstanceGoes) {
  {
    auto first = parlune::platform::claim_single_instance(kIdentifier, [](SecondLaunch) {});
    ASSERT_TRUE(first.ok() && first.value());
  }
  auto again = parlune::platform::claim_single_instance(kIdentifier, [](SecondLaunch) {});
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again.value());
}

TEST(SingleInstance, RefusesIdentifiersThatCannotNameALock) {
  for (const char* identifier : {"", "com\\kelm"}) {
    const auto claimed = parlune::platform::claim_single_instance(identifier, [](SecondLaunch) {});
    EXPECT_FALSE(claimed.ok()) << identifier;
  }
}

TEST(LaunchMessage, RoundTripsTheFolderAndArguments) {
  const std::wstring message =
      parlune::platform::win::encode_launch(L"C:\\w\u00F6rk", {L"C:\\p\\parlune.exe", L"parlune://x", L""});
  const auto launch = parlune::platform::win::decode_launch(message.data(), message.size() * sizeof(wchar_t));
  ASSERT_TRUE(launch);
  EXPECT_EQ(launch->working_folder, "C:\\w\xC3\xB6rk");
  EXPECT_EQ(launch->arguments, (std::vector<std::string>{"C:\\p\\parlune.exe", "parlune://x", ""}));
}

TEST(LaunchMessage, RefusesDataThatNoSecondLaunchSent) {
  const std::wstring unterminated = L"C:\\w";
  const std::wstring good = parlune::platform::win::encode_launch(L"C:\\w", {L"a"});
  EXPECT_FALSE(parlune::platform::win::decode_launch(nullptr, 0));
  EXPECT_FALSE(parlune::platform::win::decode_launch(good.data(), 0));
  EXPECT_FALSE(parlune::platform::win::decode_launch(unterminated.data(), unterminated.size() * sizeof(wchar_t)));
  // An odd byte count cannot be UTF-16.
  EXPECT_FALSE(parlune::platform::win::decode_launch(good.data(), good.size() * sizeof(wchar_t) - 1));
}

}  // namespace
