// The controls' common members on Qt Widgets.

#include <QFont>
#include <QPalette>

#include "platform/forms/controls.h"
#include "platform/forms/qt/peer.h"

namespace chronalt::forms {

void PeerDeleter::operator()(ControlPeer* peer) const noexcept { delete peer; }
void PeerDeleter::operator()(TimerPeer* peer) const noexcept { delete peer; }
void PeerDeleter::operator()(ApplicationPeer* peer) const noexcept { delete peer; }

Qt::CursorShape cursorShape(TCursor cursor) {
  switch (cursor) {
    case crHourGlass:
      return Qt::WaitCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    default:
      return Qt::ArrowCursor;
  }
}

QColor qtColor(TColor color) {
  // The one system colour a design names is the window text's.
  if (color == clWindowText) return QGuiApplication::palette().color(QPalette::WindowText);
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

}  // namespace chronalt::forms

using chronalt::forms::widgetOf;

int TControl::Left() const { return widgetOf(*this).x(); }
int TControl::Top() const { return widgetOf(*this).y(); }
int TControl::Width() const { return widgetOf(*this).width(); }
int TControl::Height() const { return widgetOf(*this).height(); }

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  widgetOf(*this).setGeometry(ALeft, ATop, AWidth, AHeight);
}

// Qt finds controls by their names; the ID is for the toolkits that number them.
void TControl::SetControlId(uint16_t Value) { FControlId = Value; }

void TControl::SetCursor(TCursor Value) {
  if (Value == crDefault) {
    widgetOf(*this).unsetCursor();
  } else {
    widgetOf(*this).setCursor(chronalt::forms::cursorShape(Value));
  }
}

void TControl::SetFont(const TFont& Value) {
  QWidget& widget = widgetOf(*this);
  QFont font = widget.font();
  font.setBold(Value.Style.Contains(fsBold));
  font.setUnderline(Value.Style.Contains(fsUnderline));
  if (font != widget.font()) widget.setFont(font);
  const QColor colour = chronalt::forms::qtColor(Value.Color);
  if (colour != widget.palette().color(QPalette::WindowText)) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
  }
}

void TControl::SetName(const std::string& Value) {
  TComponent::SetName(Value);
  widgetOf(*this).setObjectName(chronalt::forms::toQt(Value));
}

void TWinControl::SetFocus() { widgetOf(*this).setFocus(); }
