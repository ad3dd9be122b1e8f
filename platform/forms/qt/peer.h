#pragma once
// The Qt side of the forms layer's controls: each control's peer holds its
// widget (a timer's, its QTimer; the application's, the QApplication), and
// the helpers the Qt definitions of the controls' members share.

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>

#include "platform/forms/controls.h"
#include "platform/forms/messages.h"
#include "platform/msgqueue/qt/qtmessagehost.h"

namespace chronalt::forms {

class ControlPeer {
 public:
  explicit ControlPeer(QWidget* widget) : widget_(widget) {}
  // The widget goes with its control, unless its Qt parent took it already.
  ~ControlPeer() { delete widget_.data(); }
  ControlPeer(const ControlPeer&) = delete;
  ControlPeer& operator=(const ControlPeer&) = delete;

  QWidget* widget() const { return widget_.data(); }

 private:
  QPointer<QWidget> widget_;
};

class TimerPeer {
 public:
  explicit TimerPeer(QObject* parent) : timer_(new QTimer(parent)) {}
  // The timer goes with its component, unless its Qt parent took it already.
  ~TimerPeer() { delete timer_.data(); }
  TimerPeer(const TimerPeer&) = delete;
  TimerPeer& operator=(const TimerPeer&) = delete;

  QTimer& timer() const { return *timer_; }

 private:
  QPointer<QTimer> timer_;
};

class ApplicationPeer {
 public:
  ApplicationPeer(int& argc, char** argv) : application(argc, argv) {}
  QApplication application;
  // Made by Initialize; gone before the application.
  std::unique_ptr<QtMessageHost> host;
};

inline PeerPtr<ControlPeer> makePeer(QWidget* widget) {
  return PeerPtr<ControlPeer>(new ControlPeer(widget));
}

// The control's widget as the class its control made it.
template <typename W = QWidget>
W& widgetOf(const TControl& control) {
  return *static_cast<W*>(control.Peer()->widget());
}

// Where a control made on `parent` puts its widget; none for the form.
inline QWidget* parentWidget(const TWinControl* parent) {
  return parent == nullptr ? nullptr : &widgetOf(*parent);
}

// Runs a handler of the sender's event inside the guard, unless the sender
// is being destroyed.
template <typename Handler>
void deliver(const TComponent& sender, Handler&& handler) {
  if (!sender.IsDestroying()) guarded(std::forward<Handler>(handler));
}

inline QString toQt(const std::string& text) { return QString::fromStdString(text); }

Qt::CursorShape cursorShape(TCursor cursor);
QColor qtColor(TColor color);

}  // namespace chronalt::forms
