// The host's report lines reach a pipe while the host runs, so that a host
// which ends abnormally has still written out every line it printed.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// Long enough that the host is still at work when its first line has been
// read: a minute of audio in blocks of one sample.
constexpr wchar_t longRun[] =
    L" --builtin process --signal noise --channels 1 --duration 60 --block 1";

// The host, started with its standard output on a pipe; terminated at the
// end, as a crash would end it.
class PipedHost {
 public:
  explicit PipedHost(const wchar_t* arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&output_, &writeEnd, &inheritable, 0)) return;
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine =
        L"\"" +
        std::filesystem::path(TARVI_HOST_PATH).make_preferred().wstring() +
        L"\"" + arguments;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, nullptr, &startup, &started)) {
      process_ = started.hProcess;
      CloseHandle(started.hThread);
    }
    // Only the host writes to the pipe now, so it breaks when the host ends.
    CloseHandle(writeEnd);
  }
  PipedHost(const PipedHost&) = delete;
  PipedHost& operator=(const PipedHost&) = delete;
  ~PipedHost() {
    if (process_ != nullptr) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    if (output_ != nullptr) CloseHandle(output_);
  }

  bool started() const { return process_ != nullptr; }
  bool running() const {
    return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
  }

  // The first line the host wrote, without its line end; empty when none
  // came while the host ran or within the wait, which only guards against a
  // hang.
  std::string firstLine() {
    constexpr auto wait = std::chrono::seconds(30);
    constexpr DWORD pollMilliseconds = 10;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string text;
    while (text.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      DWORD available = 0;
      if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr))
        return {};
      if (available == 0) {
        if (!running()) return {};
        Sleep(pollMilliseconds);
        continue;
      }
      char chunk[256];
      DWORD got = 0;
      if (!ReadFile(output_, chunk, sizeof(chunk), &got, nullptr)) return {};
      text.append(chunk, got);
    }
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? std::string() : text.substr(0, end);
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE output_ = nullptr;
};

TEST(HostOutput, FirstLineReachesThePipeWhileTheHostRuns) {
  PipedHost host(longRun);
  ASSERT_TRUE(host.started()) << "CreateProcessW failed: " << GetLastError();
  EXPECT_EQ(host.firstLine(), "module: builtin");
  EXPECT_TRUE(host.running())
      << "the host ended first; its run must outlast reading one line";
}

}  // namespace
