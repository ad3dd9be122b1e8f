#pragma once
// The application's two kinds of message box: the standard error box that
// every escaping error ends in, and the plain message box (ShowMessage).
// Both go through one replaceable presenter, so tests can see what would be
// shown instead of opening a modal box.

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace chronalt::forms {

struct MessageBoxRequest {
  enum class Kind { Error, Message };
  Kind kind;
  std::string caption;
  std::string text;
};

using MessagePresenter = std::function<void(const MessageBoxRequest&)>;

// Installs a presenter and returns the one it replaces; an empty function
// restores the toolkit's modal box.
MessagePresenter setMessagePresenter(MessagePresenter presenter);

// The executable's file name up to its first dot: the caption of every box.
std::string applicationTitle();

// The error's message with a full stop added when its last character sorts
// after "." (nothing is added to an empty message).
std::string errorBoxText(const std::string& message);

// The standard error box for an error that reached the event loop.
void showException(const std::exception& error) noexcept;

// Runs an event handler so that nothing it throws crosses the toolkit's event
// loop: an escaping error is shown in the standard error box (error icon, one
// OK button) and the program goes on.
template <typename Handler>
void guarded(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& error) {
    showException(error);
  } catch (...) {
    showException(std::runtime_error("Unknown exception"));
  }
}

}  // namespace chronalt::forms

// A modal box with the text, one OK button and the application title.
void ShowMessage(const std::string& Msg);
