// Threads of the program's own, named as the system shows them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/thread.h"
#include "test_support.h"

namespace {

std::wstring this_thread_name() {
  using Describe = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto describe = reinterpret_cast<Describe>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  wchar_t* name = nullptr;
  if (describe == nullptr || FAILED(describe(GetCurrentThread(), &name))) return L"<none>";
  std::wstring text = name;
  LocalFree(name);
  return text;
}

TEST(Thread, RunsTheWorkOnANamedThreadWithTheStackAskedForAndWaitsForIt) {
  const DWORD caller = GetCurrentThreadId();
  DWORD worker = caller;
  std::wstring name;
  bool done = false;
  // 16 MiB of locals: far past the default stack of 1 MiB, within the 32 MiB asked for.
  const auto ran = parlune::platform::run_on_thread_and_join("app-context", 32u << 20, [&] {
    volatile char big[16u << 20];
    big[0] = 1;
    big[sizeof big - 1] = 1;
    worker = GetCurrentThreadId();
    name = this_thread_name();
    done = big[0] == 1;
  });
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  EXPECT_TRUE(done);
  EXPECT_NE(worker, caller);
  EXPECT_EQ(name, L"app-context");
}

TEST(Thread, StartsDetachedWorkOnANamedThreadWithoutWaiting) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::wstring name;
  bool released = false;
  const auto started = parlune::platform::start_detached_thread("legacy-cleanup", [&] {
    released = WaitForSingleObject(release, 60'000) == WAIT_OBJECT_0;
    name = this_thread_name();
    SetEvent(finished);
  });
  ASSERT_TRUE(started.ok()) << started.error().message;
  // The work waits for what only comes after the call has returned.
  SetEvent(release);
  ASSERT_EQ(WaitForSingleObject(finished, 120'000), WAIT_OBJECT_0);
  EXPECT_TRUE(released);
  EXPECT_EQ(name, L"legacy-cleanup");
  CloseHandle(release);
  CloseHandle(finished);
}

}  // namespace
