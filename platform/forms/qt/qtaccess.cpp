#include "platform/forms/qt/qtaccess.h"

#include "platform/forms/qt/peer.h"

namespace chronalt::forms::qt {

QWidget* widget(const TControl* control) { return control->Peer()->widget(); }

QTimer* timer(const TTimer* timer) { return &timer->Peer()->timer(); }

}  // namespace chronalt::forms::qt
