// The start-up benchmark's baseline: a bare Qt dialog of the window's size
// and kind, with nothing in it, or with one line of text (--text).

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  if (argc == 2 && std::strcmp(argv[1], "--text") == 0)
    (new QLabel(QStringLiteral("Chronalt v3.5"), &dialog))->move(56, 14);
  dialog.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(QStringLiteral("Chronalt v3.5"));
  dialog.setFixedSize(436, 465);
  dialog.show();
  return QApplication::exec();
}
