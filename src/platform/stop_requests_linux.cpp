/*
 * Turns terminate, hang-up and interrupt signals into a call on the event loop's thread through a
 * socket pair. The signal handler writes one byte to one end, and a socket notifier on the other
 * end drains the bytes and calls stop. on_stop_request needs the application object as the
 * notifier's parent, and can watch only once per process, because the handler reaches the socket
 * only through the global write end.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/stop_requests.h"

namespace parlune::platform {
namespace {

// The signal handler may only write: the event loop reads the other end.
int g_signal_end = -1;

void on_signal(int) {
  // errno is saved and restored because write may change it while the interrupted code is still
  // using its own value.
  const int saved = errno;
  const char byte = 1;
  // The socket is non-blocking, so a full buffer drops the byte instead of stalling the handler; a
  // byte already waiting wakes the notifier anyway.
  [[maybe_unused]] const auto written = write(g_signal_end, &byte, 1);
  errno = saved;
}

}  // namespace

Result<> on_stop_request(std::function<void()> stop) {
  if (g_signal_end != -1) return Error{"stop requests are already watched"};
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    return Error{std::string("socketpair: ") + std::strerror(errno)};
  }
  g_signal_end = ends[0];
  auto* notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
  // Several signals that come before the loop runs are drained together, 64 bytes per read, so
  // stop then runs once for all of them.
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [read_end = ends[1], stop = std::move(stop)] {
    std::array<char, 64> drained{};
    while (read(read_end, drained.data(), drained.size()) > 0) {
    }
    stop();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    if (sigaction(number, &action, nullptr) != 0) return Error{std::string("sigaction: ") + std::strerror(errno)};
  }
  return {};
}

}  // namespace parlune::platform
