// The message boxes and the application's title on Qt.

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

#include "platform/forms/backend.h"

namespace chronalt::forms {

void presentModal(const MessageBoxRequest& request) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return;
  }
  const auto icon =
      request.kind == MessageBoxRequest::Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
  QMessageBox box(icon, QString::fromStdString(request.caption),
                  QString::fromStdString(request.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

std::string applicationTitle() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  if (name.isEmpty()) name = QCoreApplication::applicationName();
  const qsizetype dot = name.indexOf(u'.');
  return (dot < 0 ? name : name.left(dot)).toStdString();
}

}  // namespace chronalt::forms
