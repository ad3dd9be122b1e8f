// The child program of the console command's tests, the same on both
// systems: it does its arguments' steps in order, each output step written
// and flushed at once.
//
//   out:TEXT        TEXT on standard output (escapes: \n \r \0 \xHH)
//   err:TEXT        TEXT on standard error
//   drip:N:MS:TEXT  TEXT N times, MS milliseconds apart
//   fill:N:C        N bytes C, in large writes
//   count:N         the lines 1 to N
//   sleep:MS        a pause
//   waitfor:FILE    until FILE exists (5 s at most; "timed out" then)
//   read            a read of standard input, then "read-returned"
//   args            the arguments after this one, joined by "|"
//   env:NAME        the environment variable's value
//   cwd             the working directory
//   pid             the process id
//   console         Windows: "console hidden", "console shown" or "no
//                   console" (after 2 s), as its console window stands
//   handle:N        Windows: ends with status 0 when N is the handle of a
//                   signalled event here (one inherited), else with 3
//   background      a copy of this program sleeping 30 s, sharing the
//                   output, left running; its process id
//   exit:N          ends with status N

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char code = text[++i];
    if (code == 'n') out += '\n';
    if (code == 'r') out += '\r';
    if (code == '0') out += '\0';
    if (code == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    }
  }
  return out;
}

void put(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

void pause(long milliseconds) {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(milliseconds));
#else
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
#endif
}

bool exists(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  return f != nullptr;
}

std::string workingDirectory() {
  char buffer[4096] = {};
#ifdef _WIN32
  GetCurrentDirectoryA(sizeof buffer, buffer);
#else
  if (getcwd(buffer, sizeof buffer) == nullptr) return {};
#endif
  return buffer;
}

long processId() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}

// A copy of this program that sleeps, inheriting the output; its id.
long startSleepingCopy(const char* self) {
#ifdef _WIN32
  std::string commandLine = std::string("\"") + self + "\" sleep:30000";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &started))
    return 0;
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<long>(started.dwProcessId);
#else
  char sleepStep[] = "sleep:30000";
  char* argv[] = {const_cast<char*>(self), sleepStep, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return 0;
  return static_cast<long>(pid);
#endif
}

// The text after the step's name and colon.
std::string valueOf(const std::string& step, size_t nameLength) {
  return step.size() > nameLength ? step.substr(nameLength + 1) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The bytes as given: no line ends added on the way out.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  for (int a = 1; a < argc; ++a) {
    const std::string step = argv[a];
    const std::string name = step.substr(0, step.find(':'));
    const std::string value = valueOf(step, name.size());
    if (name == "out") {
      put(stdout, unescape(value));
    } else if (name == "err") {
      put(stderr, unescape(value));
    } else if (name == "drip") {
      const size_t second = value.find(':');
      const size_t third = value.find(':', second + 1);
      const long times = std::stol(value.substr(0, second));
      const long gap = std::stol(value.substr(second + 1, third - second - 1));
      const std::string text = unescape(value.substr(third + 1));
      for (long i = 0; i < times; ++i) {
        put(stdout, text);
        pause(gap);
      }
    } else if (name == "fill") {
      const size_t colon = value.find(':');
      long long left = std::stoll(value.substr(0, colon));
      const std::string block(65536, value.at(colon + 1));
      for (; left > 0; left -= static_cast<long long>(block.size()))
        put(stdout, block.substr(0, static_cast<size_t>(std::min<long long>(left, 65536))));
    } else if (name == "count") {
      const long last = std::stol(value);
      std::string lines;
      for (long i = 1; i <= last; ++i) lines += std::to_string(i) + "\n";
      put(stdout, lines);
    } else if (name == "sleep") {
      pause(std::stol(value));
    } else if (name == "waitfor") {
      int rounds = 0;
      while (!exists(value) && rounds++ < 500) pause(10);
      if (!exists(value)) put(stdout, "timed out\n");
    } else if (name == "read") {
      char c = 0;
      [[maybe_unused]] const size_t got = std::fread(&c, 1, 1, stdin);
      put(stdout, "read-returned\n");
    } else if (name == "args") {
      std::string joined;
      for (int b = a + 1; b < argc; ++b) joined += (b > a + 1 ? "|" : "") + std::string(argv[b]);
      put(stdout, joined + "\n");
      break;
    } else if (name == "env") {
      const char* found = std::getenv(value.c_str());
      put(stdout, std::string(found != nullptr ? found : "(unset)") + "\n");
    } else if (name == "cwd") {
      put(stdout, workingDirectory() + "\n");
    } else if (name == "pid") {
      put(stdout, std::to_string(processId()) + "\n");
#ifdef _WIN32
    } else if (name == "console") {
      // Wine's console host may make the window a moment after the start.
      HWND window = nullptr;
      for (int rounds = 0; (window = GetConsoleWindow()) == nullptr && rounds < 200; ++rounds)
        pause(10);
      put(stdout, window == nullptr         ? "no console\n"
                  : IsWindowVisible(window) ? "console shown\n"
                                            : "console hidden\n");
    } else if (name == "handle") {
      const auto handle = reinterpret_cast<HANDLE>(std::stoull(value));
      return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? 0 : 3;
#endif
    } else if (name == "background") {
      put(stdout, std::to_string(startSleepingCopy(argv[0])) + "\n");
    } else if (name == "exit") {
      return std::atoi(value.c_str());
    } else {
      put(stderr, "unknown step " + step + "\n");
      return 2;
    }
  }
  return 0;
}
