// The start-up benchmark's baseline: a bare Qt dialog of the window's size
// and kind, with nothing in it.

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  dialog.setWindowTitle(QStringLiteral("Chronalt v3.5"));
  dialog.setFixedSize(436, 465);
  dialog.show();
  return QApplication::exec();
}
