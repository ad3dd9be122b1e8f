// Renders the main window offscreen to PNG files, one per page, so the
// design can be looked at without a display.
//
//   QT_QPA_PLATFORM=offscreen build/debug/bin/render_window OUTDIR [PAGE...]
//
// PAGE is 0..3 (Current Settings, Synchronization Interval, Repair Service,
// About); without one every page is rendered, as OUTDIR/page<N>.png. The
// window reads the hive and the time zone as the program does; point
// CHRONALT_HIVE_DIR elsewhere to render with other stored values.

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Unit1.h"
#include "platform/forms/qt/qtaccess.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [PAGE...]\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setlocale(LC_ALL, "");
  TApplication Program(argc, argv);
  Application->SetIcon("clock");

  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<int> pages;
  for (int i = 2; i < argc; ++i) pages.push_back(std::atoi(argv[i]));
  if (pages.empty()) pages = {0, 1, 2, 3};

  TForm1 form;
  form.Show();
  QWidget* window = chronalt::forms::qt::widget(&form);
  auto* pagesShown = chronalt::forms::qt::widget<QTabWidget>(form.PageControl1);
  for (int page : pages) {
    if (page < 0 || page >= pagesShown->count()) {
      std::fprintf(stderr, "no page %d\n", page);
      return 2;
    }
    pagesShown->setCurrentIndex(page);
    QApplication::processEvents();
    const QString file = out.filePath(QStringLiteral("page%1.png").arg(page));
    if (!window->grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
  }
  return 0;
}
