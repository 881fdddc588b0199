// One of the project's programs run as a real process (no shell in between)
// with pipes on its standard input and output: another kiosk held open and
// talked to line by line, or a tool run to its end (runTool).
// On Windows the child is a Windows process with anonymous pipes; kill ends
// it with TerminateProcess and the exit code 128 + the signal's number, so
// that the tests read the same on both systems.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// Where the child's standard error goes: the test's own, or nowhere (the
// tools' debug output).
enum class ErrorOutput { Shown, Discarded };

}  // namespace testing_support

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <csignal>
#ifndef SIGKILL
#define SIGKILL 9
#endif

namespace testing_support {

class Child {
 public:
  explicit Child(const std::vector<std::string>& args, ErrorOutput errors = ErrorOutput::Shown) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!::CreatePipe(&inRead, &inWrite, &sa, 0)) return;
    if (!::CreatePipe(&outRead, &outWrite, &sa, 0)) {
      ::CloseHandle(inRead);
      ::CloseHandle(inWrite);
      return;
    }
    // Only the child's ends are inherited.
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    std::string command;
    for (const std::string& a : args) {
      if (!command.empty()) command += ' ';
      // Backslashes before the closing quote would escape it: doubled.
      command += '"' + a;
      for (std::size_t n = a.size(); n > 0 && a[n - 1] == '\\'; --n) command += '\\';
      command += '"';
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    HANDLE nul = errors == ErrorOutput::Discarded
                     ? ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                                     nullptr)
                     : INVALID_HANDLE_VALUE;
    si.hStdError = nul != INVALID_HANDLE_VALUE ? nul : ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                         &pi)) {
      ::CloseHandle(pi.hThread);
      process_ = pi.hProcess;
    }
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    ::CloseHandle(inRead);
    ::CloseHandle(outWrite);
    in_ = inWrite;
    out_ = outRead;
  }
  ~Child() {
    if (process_) {
      kill(SIGKILL);
      wait();
    }
    if (in_) ::CloseHandle(in_);
    if (out_) ::CloseHandle(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return process_ != nullptr; }

  // One line of output without its newline (and CR); "" when none came in time.
  std::string readLine(int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      if (std::chrono::steady_clock::now() >= deadline || !out_) return {};
      DWORD ready = 0;
      if (!::PeekNamedPipe(out_, nullptr, 0, nullptr, &ready, nullptr)) return {};
      if (ready == 0) {
        ::Sleep(5);
        continue;
      }
      char buf[256];
      DWORD n = 0;
      if (!::ReadFile(out_, buf, sizeof buf, &n, nullptr) || n == 0) return {};
      buffer_.append(buf, n);
    }
  }

  // Everything the child writes until it closes its output.
  std::string readAll() {
    std::string all = std::move(buffer_);
    buffer_.clear();
    char buf[4096];
    DWORD n = 0;
    while (out_ && ::ReadFile(out_, buf, sizeof buf, &n, nullptr) && n > 0) all.append(buf, n);
    return all;
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    DWORD n = 0;
    ::WriteFile(in_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  }

  // The end of the child's input.
  void closeInput() {
    if (in_) ::CloseHandle(in_);
    in_ = nullptr;
  }

  void kill(int sig) {
    if (process_) ::TerminateProcess(process_, static_cast<UINT>(128 + sig));
  }

  // The exit code; -1 when there is no child.
  int wait() {
    if (!process_) return -1;
    ::WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    ::CloseHandle(process_);
    process_ = nullptr;
    return static_cast<int>(code);
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE in_ = nullptr;
  HANDLE out_ = nullptr;
  std::string buffer_;
};

}  // namespace testing_support

#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

class Child {
 public:
  explicit Child(const std::vector<std::string>& args, ErrorOutput errors = ErrorOutput::Shown) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errors == ErrorOutput::Discarded) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(SIGKILL);
      wait();
    }
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // One line of output without its newline; "" when none came in time.
  std::string readLine(int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return {};
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return {};
      char buf[256];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return {};
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Everything the child writes until it closes its output.
  std::string readAll() {
    std::string all = std::move(buffer_);
    buffer_.clear();
    char buf[4096];
    ssize_t n;
    while (out_ >= 0 && (n = ::read(out_, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    return all;
  }

  // To a child that has ended the write fails (EPIPE); the test then sees
  // what the child left, instead of dying of SIGPIPE.
  void send(const std::string& line) {
    static const bool ignored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(in_, text.data(), text.size());
  }

  // The end of the child's input.
  void closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  void kill(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // The exit status (or 128 + signal); -1 when there is no child.
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace testing_support
#endif

namespace testing_support {

struct ToolRun {
  int status = -1;  // the exit status (or 128 + signal); -1 when it could not start
  std::string out;
};

// A program run to its end on an empty standard input: its standard output
// and exit status. Standard error, the debug output, goes nowhere.
inline ToolRun runTool(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  Child child(all, ErrorOutput::Discarded);
  if (!child.started()) return {};
  child.closeInput();
  ToolRun run;
  run.out = child.readAll();
  run.status = child.wait();
  return run;
}

// quorel-lookup of this build.
inline ToolRun runQuorelLookup(const std::vector<std::string>& args) {
  return runTool(std::string(QUOREL_BINARY_DIR) + "/tools/quorel-lookup/quorel-lookup", args);
}

}  // namespace testing_support
