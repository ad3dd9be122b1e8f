// "&Sync Now".

#include "Unit1.h"

void TForm1::Button2Click(QObject*) {
  // Filled by the sync command together with the network time component.
}
