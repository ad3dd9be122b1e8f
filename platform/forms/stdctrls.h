#pragma once
// The standard controls: label, button, edit box, list-only combo box, memo.
// User-interface thread only.

#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/strings.h"

// A line of text that is no tab stop. An auto-size label takes the width of
// its caption whenever the caption, the font or AutoSize changes, keeping its
// left edge, or its right edge when right-aligned; a word-wrapped one keeps
// its bounds. A transparent label lets its parent's background through; any
// other fills its bounds with its parent's colour.
class TLabel : public TControl {
 public:
  TLabel(TComponent* AOwner, TWinControl* AParent);

  void SetCaption(const std::string& Value);
  void SetAutoSize(bool Value);
  void SetWordWrap(bool Value);
  void SetAlignment(TAlignment Value);
  void SetTransparent(bool Value);

  // A press of any mouse button; a double click's second press too.
  TMouseEvent OnMouseDown;
};

// A push button. Its caption's "&" marks the mnemonic (Alt with the letter
// presses it); no button is a default button, so Enter presses none.
class TButton : public TWinControl {
 public:
  TButton(TComponent* AOwner, TWinControl* AParent);

  void SetCaption(const std::string& Value);

  TNotifyEvent OnClick;
};

// A one-line edit box.
class TEdit : public TWinControl {
 public:
  TEdit(TComponent* AOwner, TWinControl* AParent);

  std::string Text() const;
  void SetText(const std::string& Value);

  // The focus passes from the box to another control of the window; not when
  // the whole window is deactivated or the box's own menu opens.
  TNotifyEvent OnExit;
  TKeyPressEvent OnKeyPress;
};

// A drop-down list the user can only pick from.
class TComboBox : public TWinControl {
 public:
  TComboBox(TComponent* AOwner, TWinControl* AParent);

  TStrings* Items() const { return FItems.get(); }
  // The picked item's index, -1 for none; setting it raises no OnChange.
  int ItemIndex() const;
  void SetItemIndex(int Value);

  // The user picked an item (also the one already picked).
  TNotifyEvent OnChange;

 private:
  std::unique_ptr<TStrings> FItems;
};

// A multi-line edit box that wraps its lines at its width and has no scroll
// bars; it keeps no undo history (it shows output, not a document). Tab
// moves on to the next control.
class TMemo : public TWinControl {
 public:
  TMemo(TComponent* AOwner, TWinControl* AParent);

  TMemoLines* Lines() const { return FLines.get(); }

 private:
  std::unique_ptr<TMemoLines> FLines;
};
