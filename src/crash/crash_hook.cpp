#include "crash/crash_hook.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <thread>

#include "crash/crash_dir.h"
#include "crash/crash_report.h"
#include "crash/crash_text.h"
#include "crash/os_crash.h"

namespace parlune::crash {

namespace {

// Where the crash folder's chain starts. Fixed at install time and never freed, so a crash during
// static destruction still finds it.
const std::filesystem::path* g_base = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

std::atomic<std::thread::id> g_crashing_thread{};
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

// True for the first crash of the process. A second crash on the same thread (the abort that ends
// a crash already written) goes straight on; one on another thread waits for the first to end
// the process, so that one text gets written whole.
bool claim_first_crash() noexcept {
  std::thread::id none{};
  const auto self = std::this_thread::get_id();
  if (g_crashing_thread.compare_exchange_strong(none, self)) return true;
  if (none == self) return false;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

void record_crash(const CrashInfo& info) noexcept {
  if (g_base != nullptr && claim_first_crash())
    write_crash_report(*g_base, info, std::chrono::system_clock::now());
}

[[noreturn]] void end_by_previous_terminate() noexcept {
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

[[noreturn]] void on_terminate() noexcept {
  constexpr auto here = std::source_location::current();
  // The exception object stays alive as long as `current` holds it, and with it what() points to.
  const std::exception_ptr current = std::current_exception();
  std::optional<std::string_view> message;
  if (current) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      message = error.what();
    } catch (...) {
      // Not a text payload: the crash text ends after the column.
    }
  }
  record_crash(CrashInfo{here.file_name(), here.line(), here.column(), message});
  end_by_previous_terminate();
}

}  // namespace

void install_crash_hook() {
  g_base = new std::filesystem::path(crash_base());
  g_previous_terminate = std::set_terminate(on_terminate);
  os::install_fatal_handlers(record_crash);
}

void crash(std::string_view message, std::source_location where) noexcept {
  const CrashInfo info{where.file_name(), where.line(), where.column(), message};
  record_crash(info);
  // The runtime prints uncaught exceptions; our own crashes are printed here.
  emit_crash_text(info, [](std::string_view piece) {
    os::write_error_stream(piece);
    return true;
  });
  os::write_error_stream("\n");
  end_by_previous_terminate();
}

}  // namespace parlune::crash
