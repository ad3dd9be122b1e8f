// The poll interval editor on the "Synchronization Interval" page.

#include "Unit1.h"

// Bound by the window; the editor's steps land here next.
void TForm1::edIntervalKeyPress(QObject*, char16_t&) {}
void TForm1::edIntervalExit(QObject*) {}
void TForm1::cboIntervalChange(QObject*) {}
void TForm1::btnApplyClick(QObject*) {}
