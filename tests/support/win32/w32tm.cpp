// A stand-in for w32tm.exe, which Wine does not have, put in the prefix's
// system folder by the tests: it answers the repair steps' three command
// lines with the tool's own texts, the resynchronisation according to
// whether the w32time service runs and, as the tool does while it reaches
// the service, with a pause after its first line; it refuses anything else.

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

enum Status { kDone = 0, kFailed = 1 };

constexpr DWORD kReachingTheService = 700;  // milliseconds

bool serviceRuns() {
  const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  const SC_HANDLE service = OpenServiceW(manager, L"w32time", SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  const bool runs = service != nullptr && QueryServiceStatus(service, &status) &&
                    status.dwCurrentState == SERVICE_RUNNING;
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return runs;
}

// As a console tool writes: each line ended with CR LF (the C run time's text
// mode), and out at once.
void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "/unregister") == 0) {
    say("W32Time successfully unregistered.");
    return kDone;
  }
  if (argc == 2 && std::strcmp(argv[1], "/register") == 0) {
    say("W32Time successfully registered.");
    return kDone;
  }
  if (argc == 3 && std::strcmp(argv[1], "/resync") == 0 &&
      std::strcmp(argv[2], "/rediscover") == 0) {
    say("Sending resync command to local computer");
    Sleep(kReachingTheService);
    if (!serviceRuns()) {
      say("The following error occurred: The service has not been started. (0x80070426)");
      return kFailed;
    }
    say("The command completed successfully.");
    return kDone;
  }
  say("The command line is not one of the repair steps'.");
  return kFailed;
}
