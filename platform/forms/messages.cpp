#include "platform/forms/messages.h"

#include <utility>

#include "platform/forms/backend.h"

namespace chronalt::forms {
namespace {

MessagePresenter& presenter() {
  static MessagePresenter instance;
  return instance;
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
