// A stand-in for the Windows Time service, which Wine does not have: a
// service of its own name that starts, runs until it is told to stop, and
// stops. Registered by the tests (sc create w32time binPath= ...), so that
// "net start w32time" and "net stop w32time" really start and stop a service.

#include <windows.h>

namespace {

wchar_t kServiceName[] = L"w32time";

SERVICE_STATUS_HANDLE statusHandle = nullptr;
HANDLE stopAsked = nullptr;

void report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 1000;
  SetServiceStatus(statusHandle, &status);
}

DWORD WINAPI control(DWORD code, DWORD, LPVOID, LPVOID) {
  if (code != SERVICE_CONTROL_STOP) return NO_ERROR;
  report(SERVICE_STOP_PENDING);
  SetEvent(stopAsked);
  return NO_ERROR;
}

void WINAPI serviceMain(DWORD, LPWSTR*) {
  statusHandle = RegisterServiceCtrlHandlerExW(kServiceName, &control, nullptr);
  if (statusHandle == nullptr) return;
  report(SERVICE_START_PENDING);
  stopAsked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  report(SERVICE_RUNNING);
  WaitForSingleObject(stopAsked, INFINITE);
  report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  SERVICE_TABLE_ENTRYW services[] = {{kServiceName, &serviceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(services) ? 0 : 1;
}
