/*
 * Starts named POSIX threads, either joined with a chosen stack size or detached. In the joined
 * case, a Job on the caller's stack points at the caller's function, and both stay valid until
 * pthread_join returns. In the detached case, the function is moved into a heap DetachedJob, the
 * new thread takes ownership of it and frees it when the work ends.
 */
#include <pthread.h>

#include <cstring>
#include <memory>

#include "platform/thread.h"

namespace parlune::platform {
namespace {

struct Job {
  const char* name;
  // Borrowed: valid only while run_on_thread_and_join waits.
  const std::function<void()>* work;
};

struct DetachedJob {
  const char* name;
  std::function<void()> work;
};

void* trampoline(void* arg) {
  const auto* job = static_cast<const Job*>(arg);
  pthread_setname_np(pthread_self(), job->name);
  (*job->work)();
  return nullptr;
}

void* run_detached(void* arg) {
  const std::unique_ptr<DetachedJob> job(static_cast<DetachedJob*>(arg));
  pthread_setname_np(pthread_self(), job->name);
  job->work();
  return nullptr;
}

}  // namespace

Result<> run_on_thread_and_join(const char* name, std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) return Error{std::strerror(err)};
  // A failed stack size skips pthread_create but still reaches pthread_attr_destroy, so attr is
  // destroyed on every path after a successful init.
  int err = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  Job job{name, &work};
  if (err == 0) err = pthread_create(&thread, &attr, trampoline, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) return Error{std::strerror(err)};
  pthread_join(thread, nullptr);
  return {};
}

Result<> start_detached_thread(const char* name, std::function<void()> work) {
  auto job = std::make_unique<DetachedJob>(DetachedJob{name, std::move(work)});
  pthread_t thread{};
  if (int err = pthread_create(&thread, nullptr, run_detached, job.get()); err != 0) return Error{std::strerror(err)};
  // Released only once pthread_create has succeeded; when it fails, the unique_ptr still frees the
  // job.
  job.release();  // the thread owns it now
  pthread_detach(thread);
  return {};
}

}  // namespace parlune::platform
