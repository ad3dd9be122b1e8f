#include "platform/forms/controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace chronalt::forms {
namespace {

// Hands a press to the control's handler; false when it has none.
bool pressTo(const MouseDownHandler& handler, QMouseEvent* event) {
  if (!handler) return false;
  event->accept();
  const QPoint at = event->position().toPoint();
  handler(event->button(), event->modifiers(), at.x(), at.y());
  return true;
}

}  // namespace

Label::Label(QWidget* parent, const char* name, const QRect& bounds, const QString& caption,
             bool autoSize)
    : QLabel(caption, parent), autoSize_(autoSize) {
  setObjectName(QString::fromLatin1(name));
  setGeometry(bounds);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setTextFormat(Qt::PlainText);
  adjustBounds();
}

void Label::setCaption(const QString& caption) {
  setText(caption);
  adjustBounds();
}

void Label::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  adjustBounds();
}

void Label::setOnMouseDown(MouseDownHandler handler) { onMouseDown_ = std::move(handler); }

void Label::adjustBounds() {
  if (!autoSize_ || wordWrap()) return;
  const int width = fontMetrics().horizontalAdvance(text());
  const QRect old = geometry();
  const int left = (alignment() & Qt::AlignRight) ? old.left() + old.width() - width : old.left();
  setGeometry(left, old.top(), width, old.height());
}

void Label::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) adjustBounds();
}

void Label::mousePressEvent(QMouseEvent* event) {
  if (!pressTo(onMouseDown_, event)) QLabel::mousePressEvent(event);
}

Image::Image(QWidget* parent, const char* name, const QRect& bounds) : QWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  setGeometry(bounds);
}

void Image::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void Image::setOnMouseDown(MouseDownHandler handler) { onMouseDown_ = std::move(handler); }

void Image::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void Image::mousePressEvent(QMouseEvent* event) {
  if (!pressTo(onMouseDown_, event)) QWidget::mousePressEvent(event);
}

Edit::Edit(QWidget* parent, const char* name, const QRect& bounds) : QLineEdit(parent) {
  setObjectName(QString::fromLatin1(name));
  setGeometry(bounds);
}

void Edit::setOnExit(std::function<void()> handler) { onExit_ = std::move(handler); }

void Edit::setOnKeyPress(std::function<void(char16_t&)> handler) {
  onKeyPress_ = std::move(handler);
}

void Edit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Switching to another program or opening the box's own context menu keeps
  // the focus control of the window: no leave.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  if (onExit_) onExit_();
}

char16_t typedCharacter(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.size() != 1) return 0;
  char16_t key = text.at(0).unicode();
  const bool control = event.modifiers() & Qt::ControlModifier;
  if (control && ((key >= u'a' && key <= u'z') || (key >= u'A' && key <= u'Z'))) key &= 0x1F;
  return key;
}

void Edit::keyPressEvent(QKeyEvent* event) {
  const char16_t typed = typedCharacter(*event);
  if (!onKeyPress_ || typed == 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  char16_t key = typed;
  onKeyPress_(key);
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

}  // namespace chronalt::forms
