// Pictures and the timer on Qt.

#include <algorithm>
#include <cstdint>

#include "platform/forms/extctrls.h"
#include "platform/forms/qt/artwork.h"
#include "platform/forms/qt/peer.h"
#include "platform/forms/qt/widgets.h"

using chronalt::forms::ImageWidget;
using chronalt::forms::widgetOf;

TImage::TImage(TComponent* AOwner, TWinControl* AParent)
    : TControl(AOwner, AParent,
               chronalt::forms::makePeer(
                   new ImageWidget(*this, chronalt::forms::parentWidget(AParent)))) {}

void TImage::SetPicture(const std::string& ArtworkName) {
  ImageWidget& image = widgetOf<ImageWidget>(*this);
  image.setPicture(chronalt::forms::renderArtwork(chronalt::forms::toQt(ArtworkName), image.size(),
                                                  qApp->devicePixelRatio()));
}

namespace {

// A timer of a form is a child of the form's window, where Qt finds it by
// its name.
QObject* timerParent(TComponent* owner) {
  auto* control = dynamic_cast<TControl*>(owner);
  return control == nullptr ? nullptr : control->Peer()->widget();
}

}  // namespace

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner), FPeer(new chronalt::forms::TimerPeer(timerParent(AOwner))) {
  QTimer& timer = FPeer->timer();
  // Ticks due every whole interval, not rounded to the event loop's liking.
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
    if (OnTimer) chronalt::forms::deliver(*this, [this] { OnTimer(this); });
  });
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  QTimer& timer = FPeer->timer();
  if (FEnabled && FInterval > 0) {
    timer.start(static_cast<int>(std::min<uint32_t>(FInterval, INT32_MAX)));
  } else {
    timer.stop();
  }
}

void TTimer::SetName(const std::string& Value) {
  TComponent::SetName(Value);
  FPeer->timer().setObjectName(chronalt::forms::toQt(Value));
}
