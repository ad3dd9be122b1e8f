// A stand-in for rundll32.exe that records the command line it was started
// with (UTF-8, one line) into the file CHRONALT_LAUNCH_RECORD names, and
// does nothing else: put beside the program, it is found before the
// system's, as Windows finds a program named without a path.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  const char* record = std::getenv("CHRONALT_LAUNCH_RECORD");
  if (record == nullptr) return 1;
  const wchar_t* commandLine = GetCommandLineW();
  const int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
  std::string line(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, line.data(), size, nullptr, nullptr);
  std::FILE* out = std::fopen(record, "ab");
  if (out == nullptr) return 1;
  std::fprintf(out, "%s\n", line.c_str());
  std::fclose(out);
  return 0;
}
