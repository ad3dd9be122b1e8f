#pragma once
// The window as the program shows it, for the benchmarks that measure it:
// TForm1 owned by the application object (so it goes before the toolkit, as
// the program's does) and shown, its hive a private scratch folder. Made on
// first use; the application object must exist by then.

#include <QTemporaryDir>

#include "app/Unit1.h"

namespace chronalt::bench {

TForm1& programWindow();

}  // namespace chronalt::bench
