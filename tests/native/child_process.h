/*
 * Runs a helper program in a child process and collects everything it printed along with its wait
 * status, for tests that must crash a real process. One pipe carries both stdout and stderr, and
 * the parent reads it to end of file before waiting.
 */
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

struct ChildResult {
  int status = 0;
  std::string output;  // stdout and stderr together
};

// Runs `exe` with one argument and LOCALAPPDATA pointing at `local_app_data`; waits for it.
inline ChildResult run_child(const char* exe, const char* arg, const std::filesystem::path& local_app_data) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("LOCALAPPDATA", local_app_data.c_str(), 1);
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    execl(exe, exe, arg, static_cast<char*>(nullptr));
    // Reached only if exec fails; status 127 keeps the child from returning into the test's own
    // code.
    _exit(127);
  }
  // The parent must close its write end, or read would never see end of file.
  close(pipe_fds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}
