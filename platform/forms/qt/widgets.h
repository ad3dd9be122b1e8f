#pragma once
// The widgets behind the controls whose framework counterparts do more than
// Qt's own: labels that size themselves to their caption, pictures, presses
// of any mouse button, an edit box with its leave event and key filter, and
// the form's window (a dialog's frame, a window of its own), which Escape
// does not close.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

#include "platform/forms/extctrls.h"
#include "platform/forms/stdctrls.h"

class QKeyEvent;
class QMouseEvent;

namespace chronalt::forms {

class LabelWidget : public QLabel {
 public:
  LabelWidget(TLabel& owner, QWidget* parent);

  void setCaption(const QString& caption);
  void setAutoSize(bool autoSize);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // An auto-size label takes the width of its text, keeping its left edge
  // (its right edge when right-aligned); a word-wrapped one stays as it is.
  void adjustBounds();

  TLabel& owner_;
  bool autoSize_ = true;
};

class ImageWidget : public QWidget {
 public:
  ImageWidget(TImage& owner, QWidget* parent);

  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TImage& owner_;
  QPixmap picture_;
};

class EditWidget : public QLineEdit {
 public:
  EditWidget(TEdit& owner, QWidget* parent);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TEdit& owner_;
};

class FormWidget : public QDialog {
 public:
  FormWidget();

 protected:
  // The window has no cancel button: Escape closes nothing.
  void keyPressEvent(QKeyEvent* event) override;
};

// The character a key press types, as the framework's character message
// carries it: the event's text, or for Ctrl with a letter the control code.
// Returns 0 for a key that types nothing (arrows, function keys...).
char16_t typedCharacter(const QKeyEvent& event);

// A press as the framework's press event gives it.
TMouseButton mouseButton(Qt::MouseButton button);
TShiftState shiftState(const QMouseEvent& event);

}  // namespace chronalt::forms
