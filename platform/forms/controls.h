#pragma once
// The few controls whose framework counterparts do more than Qt's widgets:
// labels that size themselves to their text, pictures, press handlers that
// react to any mouse button, and an edit box with an integer Tag, a leave
// event and a key filter.

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace chronalt::forms {

// A press of a mouse button on a control: button, keys held, position.
using MouseDownHandler =
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

class Label : public QLabel {
 public:
  // `bounds` is the design place; an auto-size label then takes the width of
  // its text, keeping its left edge (its right edge when right-aligned).
  Label(QWidget* parent, const char* name, const QRect& bounds, const QString& caption,
        bool autoSize);

  void setCaption(const QString& caption);
  void setAutoSize(bool autoSize);
  void setOnMouseDown(MouseDownHandler handler);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void adjustBounds();

  bool autoSize_;
  MouseDownHandler onMouseDown_;
};

// A picture drawn at its natural size from the top left corner; transparent
// parts of the picture let the background through.
class Image : public QWidget {
 public:
  Image(QWidget* parent, const char* name, const QRect& bounds);

  void setPicture(const QPixmap& picture);
  const QPixmap& picture() const { return picture_; }
  void setOnMouseDown(MouseDownHandler handler);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QPixmap picture_;
  MouseDownHandler onMouseDown_;
};

// An edit box with the framework's extras.
class Edit : public QLineEdit {
 public:
  Edit(QWidget* parent, const char* name, const QRect& bounds);

  // A free integer of pointer width for the owner's use.
  intptr_t Tag = 0;

  // Runs when the focus passes from the box to another control of the
  // window; not when the whole window is deactivated or a popup opens.
  void setOnExit(std::function<void()> handler);
  // Sees each typed character (UTF-16 code unit, control characters such as
  // Backspace included) before the box does; setting it to 0 drops it.
  void setOnKeyPress(std::function<void(char16_t& key)> handler);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onExit_;
  std::function<void(char16_t&)> onKeyPress_;
};

// The character a key press types, as the framework's character message
// carries it: the event's text, or for Ctrl with a letter the control code.
// Returns 0 for a key that types nothing (arrows, function keys...).
char16_t typedCharacter(const QKeyEvent& event);

}  // namespace chronalt::forms
