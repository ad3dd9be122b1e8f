// Labels, buttons, edit boxes, combo boxes and memos on Qt Widgets.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/forms/qt/memolines.h"
#include "platform/forms/qt/peer.h"
#include "platform/forms/qt/widgets.h"
#include "platform/forms/stdctrls.h"

namespace chronalt::forms {
namespace {

// A combo box's items.
class ComboItems final : public TStrings {
 public:
  explicit ComboItems(QComboBox& combo) : combo_(combo) {}

  int Count() const override { return combo_.count(); }
  int Add(const std::string& S) override {
    combo_.addItem(toQt(S));
    return combo_.count() - 1;
  }
  void Clear() override { combo_.clear(); }

 protected:
  std::string Get(int Index) const override { return combo_.itemText(Index).toStdString(); }

 private:
  QComboBox& combo_;
};

QPushButton* newButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  // No button of the window is a default button: Enter does not press one.
  button->setAutoDefault(false);
  return button;
}

QComboBox* newComboBox(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(false);
  return combo;
}

QPlainTextEdit* newMemo(QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setTabChangesFocus(true);
  // A view of output, not an editor's buffer: an undo history would keep a
  // copy of every text the program put there.
  memo->setUndoRedoEnabled(false);
  return memo;
}

}  // namespace
}  // namespace chronalt::forms

using chronalt::forms::deliver;
using chronalt::forms::makePeer;
using chronalt::forms::parentWidget;
using chronalt::forms::toQt;
using chronalt::forms::widgetOf;

TLabel::TLabel(TComponent* AOwner, TWinControl* AParent)
    : TControl(AOwner, AParent,
               makePeer(new chronalt::forms::LabelWidget(*this, parentWidget(AParent)))) {}

void TLabel::SetCaption(const std::string& Value) {
  widgetOf<chronalt::forms::LabelWidget>(*this).setCaption(toQt(Value));
}

void TLabel::SetAutoSize(bool Value) {
  widgetOf<chronalt::forms::LabelWidget>(*this).setAutoSize(Value);
}

void TLabel::SetWordWrap(bool Value) { widgetOf<QLabel>(*this).setWordWrap(Value); }

void TLabel::SetAlignment(TAlignment Value) {
  const Qt::Alignment horizontal = Value == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  widgetOf<QLabel>(*this).setAlignment(horizontal | Qt::AlignTop);
}

// Qt draws every widget over its parent's background, which on a form or a
// page is one flat colour: an opaque label, filled with its parent's colour,
// looks the same as a transparent one there.
void TLabel::SetTransparent(bool) {}

TButton::TButton(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, makePeer(chronalt::forms::newButton(parentWidget(AParent))),
                  true) {
  QPushButton& button = widgetOf<QPushButton>(*this);
  QObject::connect(&button, &QPushButton::clicked, &button, [this] {
    if (OnClick) deliver(*this, [this] { OnClick(this); });
  });
}

void TButton::SetCaption(const std::string& Value) {
  widgetOf<QPushButton>(*this).setText(toQt(Value));
}

TEdit::TEdit(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent,
                  makePeer(new chronalt::forms::EditWidget(*this, parentWidget(AParent))), true) {}

std::string TEdit::Text() const { return widgetOf<QLineEdit>(*this).text().toStdString(); }

void TEdit::SetText(const std::string& Value) { widgetOf<QLineEdit>(*this).setText(toQt(Value)); }

TComboBox::TComboBox(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, makePeer(chronalt::forms::newComboBox(parentWidget(AParent))),
                  true) {
  QComboBox& combo = widgetOf<QComboBox>(*this);
  FItems = std::make_unique<chronalt::forms::ComboItems>(combo);
  // Only a pick by the user counts as a change, not a selection from code.
  QObject::connect(&combo, &QComboBox::activated, &combo, [this] {
    if (OnChange) deliver(*this, [this] { OnChange(this); });
  });
}

int TComboBox::ItemIndex() const { return widgetOf<QComboBox>(*this).currentIndex(); }

void TComboBox::SetItemIndex(int Value) { widgetOf<QComboBox>(*this).setCurrentIndex(Value); }

TMemo::TMemo(TComponent* AOwner, TWinControl* AParent)
    : TWinControl(AOwner, AParent, makePeer(chronalt::forms::newMemo(parentWidget(AParent))), true),
      FLines(std::make_unique<chronalt::forms::MemoLines>(widgetOf<QPlainTextEdit>(*this))) {}
