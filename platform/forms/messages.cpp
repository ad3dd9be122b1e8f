#include "platform/forms/messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <utility>

namespace chronalt::forms {
namespace {

MessagePresenter& presenter() {
  static MessagePresenter instance;
  return instance;
}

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

void present(const MessageBoxRequest& request) {
  if (presenter()) {
    presenter()(request);
  } else {
    presentModal(request);
  }
}

}  // namespace

MessagePresenter setMessagePresenter(MessagePresenter replacement) {
  return std::exchange(presenter(), std::move(replacement));
}

std::string applicationTitle() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  if (name.isEmpty()) name = QCoreApplication::applicationName();
  const qsizetype dot = name.indexOf(u'.');
  return (dot < 0 ? name : name.left(dot)).toStdString();
}

std::string errorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void showException(const std::exception& error) noexcept {
  try {
    present({MessageBoxRequest::Kind::Error, applicationTitle(), errorBoxText(error.what())});
  } catch (...) {
    // Nothing left to report with: the program carries on regardless.
  }
}

}  // namespace chronalt::forms

void ShowMessage(const std::string& Msg) {
  using chronalt::forms::MessageBoxRequest;
  chronalt::forms::present(
      {MessageBoxRequest::Kind::Message, chronalt::forms::applicationTitle(), Msg});
}
