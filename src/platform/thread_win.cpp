/*
 * Windows version of the thread functions. Both go through start_thread, which moves the name and
 * work into a heap Job that the new thread owns and frees, and returns the thread's handle. The
 * joined form waits on that handle; the detached form lets the handle close at once, which does
 * not end the thread.
 */
#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/thread.h"
#include "platform/win/handle.h"
#include "platform/win/text.h"

namespace parlune::platform {
namespace {

using win::Handle;

struct Job {
  std::wstring name;
  std::function<void()> work;
};

// Windows 10 has it in kernel32, and mingw's headers lack it.
void name_this_thread(const std::wstring& name) {
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up at run time: where the function is absent, the thread just keeps no name.
  const auto describe = reinterpret_cast<Describe>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (describe != nullptr) describe(GetCurrentThread(), name.c_str());
}

DWORD WINAPI run_job(void* arg) {
  const std::unique_ptr<Job> job(static_cast<Job*>(arg));
  name_this_thread(job->name);
  job->work();
  return 0;
}

// A stack size of 0 is the system's default.
Result<Handle> start_thread(const char* name, std::size_t stack_bytes, std::function<void()> work) {
  auto job = std::make_unique<Job>(Job{win::widen(name), std::move(work)});
  // With the flag, stack_bytes is the reserved stack size rather than the initially committed
  // size; for example, 8 MiB reserves 8 MiB.
  const DWORD flags = stack_bytes != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
  Handle thread(CreateThread(nullptr, stack_bytes, run_job, job.get(), flags, nullptr));
  if (!thread.valid()) return win::system_error("CreateThread", GetLastError());
  job.release();  // the thread owns it now
  return thread;
}

}  // namespace

Result<> run_on_thread_and_join(const char* name, std::size_t stack_bytes, const std::function<void()>& work) {
  // The lambda holds work by reference, which stays valid because this call waits for the thread
  // to end before returning.
  auto thread = start_thread(name, stack_bytes, [&work] { work(); });
  if (!thread.ok()) return std::move(thread).error();
  WaitForSingleObject(thread.value().get(), INFINITE);
  return {};
}

Result<> start_detached_thread(const char* name, std::function<void()> work) {
  // The Handle is destroyed at the end of this call and closes the handle; the thread keeps
  // running.
  auto thread = start_thread(name, 0, std::move(work));
  if (!thread.ok()) return std::move(thread).error();
  return {};
}

}  // namespace parlune::platform
