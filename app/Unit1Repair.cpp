// The repair console: the five step buttons and their command runs.

#include "Unit1.h"

// Filled by the repair console; until then the steps are bound and do nothing.
void TForm1::btnStopServiceClick(QObject*) {}
void TForm1::btnUnregisterClick(QObject*) {}
void TForm1::btnRegisterClick(QObject*) {}
void TForm1::btnStartServiceClick(QObject*) {}
void TForm1::btnSyncClick(QObject*) {}
void TForm1::RunCommand(QPlainTextEdit*, const std::string&) {}
void TForm1::CommandTerminated(void*, uint32_t) {}
void TForm1::NudgeCursor() {}
void PlaySystemSound(const std::string&) {}
std::string GetWindowsDir() { return {}; }
