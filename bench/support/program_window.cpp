#include "bench/support/program_window.h"

#include <QCoreApplication>
#include <cstdlib>

namespace chronalt::bench {
namespace {

class ProgramWindow {
 public:
  ProgramWindow() {
    ::setenv("CHRONALT_HIVE_DIR", hive_.path().toLocal8Bit().constData(), 1);
    form_ = new TForm1(Application);
    form_->Show();
    QCoreApplication::processEvents();
  }
  TForm1& form() { return *form_; }

 private:
  QTemporaryDir hive_;
  TForm1* form_;
};

}  // namespace

TForm1& programWindow() {
  static ProgramWindow window;
  return window.form();
}

}  // namespace chronalt::bench
