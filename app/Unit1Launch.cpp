// Launches: the desktop's date and time settings and the web links.

#include "Unit1.h"

// Bound by the window; the launches land here next.
void TForm1::Button3Click(QObject*) {}
void TForm1::Label2MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TForm1::Label23MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TForm1::Label28MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
void TForm1::Image6MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}
bool TForm1::IsWow64() { return false; }
