#include "platform/forms/qt/widgets.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <bit>

#include "platform/forms/qt/peer.h"

namespace chronalt::forms {
namespace {

// Hands a press to the control's handler; false when it has none.
bool pressTo(TControl& owner, const TMouseEvent& handler, QMouseEvent* event) {
  if (!handler) return false;
  event->accept();
  const QPoint at = event->position().toPoint();
  const TMouseButton button = mouseButton(event->button());
  const TShiftState shift = shiftState(*event);
  deliver(owner, [&] { handler(&owner, button, shift, at.x(), at.y()); });
  return true;
}

}  // namespace

TMouseButton mouseButton(Qt::MouseButton button) {
  // Qt numbers its buttons in the framework's order, one bit each.
  return static_cast<TMouseButton>(std::countr_zero(static_cast<unsigned>(button)));
}

TShiftState shiftState(const QMouseEvent& event) {
  TShiftState shift;
  const Qt::KeyboardModifiers keys = event.modifiers();
  if (keys & Qt::ShiftModifier) shift.Include(ssShift);
  if (keys & Qt::AltModifier) shift.Include(ssAlt);
  if (keys & Qt::ControlModifier) shift.Include(ssCtrl);
  const Qt::MouseButtons held = event.buttons();
  if (held & Qt::LeftButton) shift.Include(ssLeft);
  if (held & Qt::RightButton) shift.Include(ssRight);
  if (held & Qt::MiddleButton) shift.Include(ssMiddle);
  if (event.type() == QEvent::MouseButtonDblClick) shift.Include(ssDouble);
  return shift;
}

LabelWidget::LabelWidget(TLabel& owner, QWidget* parent) : QLabel(parent), owner_(owner) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
}

void LabelWidget::setCaption(const QString& caption) {
  setText(caption);
  adjustBounds();
}

void LabelWidget::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  adjustBounds();
}

void LabelWidget::adjustBounds() {
  if (!autoSize_ || wordWrap()) return;
  const int width = fontMetrics().horizontalAdvance(text());
  const QRect old = geometry();
  const int left = (alignment() & Qt::AlignRight) ? old.left() + old.width() - width : old.left();
  setGeometry(left, old.top(), width, old.height());
}

void LabelWidget::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) adjustBounds();
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
  if (!pressTo(owner_, owner_.OnMouseDown, event)) QLabel::mousePressEvent(event);
}

ImageWidget::ImageWidget(TImage& owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

void ImageWidget::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void ImageWidget::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void ImageWidget::mousePressEvent(QMouseEvent* event) {
  if (!pressTo(owner_, owner_.OnMouseDown, event)) QWidget::mousePressEvent(event);
}

EditWidget::EditWidget(TEdit& owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {}

void EditWidget::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Switching to another program or opening the box's own context menu keeps
  // the focus control of the window: no leave.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  if (owner_.OnExit) deliver(owner_, [this] { owner_.OnExit(&owner_); });
}

char16_t typedCharacter(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.size() != 1) return 0;
  char16_t key = text.at(0).unicode();
  const bool control = event.modifiers() & Qt::ControlModifier;
  if (control && ((key >= u'a' && key <= u'z') || (key >= u'A' && key <= u'Z'))) key &= 0x1F;
  return key;
}

void EditWidget::keyPressEvent(QKeyEvent* event) {
  const char16_t typed = typedCharacter(*event);
  if (!owner_.OnKeyPress || typed == 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  char16_t key = typed;
  deliver(owner_, [&] { owner_.OnKeyPress(&owner_, key); });
  if (key == 0) {
    event->accept();
    return;
  }
  if (key == typed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent replaced(event->type(), event->key(), event->modifiers(),
                     QString(QChar(static_cast<char16_t>(key))), event->isAutoRepeat(),
                     static_cast<ushort>(event->count()));
  QLineEdit::keyPressEvent(&replaced);
}

FormWidget::FormWidget() {
  // A window of its own, not a dialog: window managers give a dialog no
  // taskbar entry of its own (it stands for another window, here none).
  // The title bar asks for the window menu and the close button only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  setPalette(palette);
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace chronalt::forms
