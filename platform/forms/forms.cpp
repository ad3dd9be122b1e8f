#include "platform/forms/forms.h"

#include <algorithm>
#include <climits>

#include "platform/forms/messages.h"

TApplication* Application = nullptr;

namespace {

TScreen theScreen;

// The tab stops placed on `parent` and, after each, those placed on it.
void collectTabStops(const TWinControl& parent, std::vector<TWinControl*>& chain) {
  std::vector<TWinControl*> children;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    if (auto* child = dynamic_cast<TWinControl*>(parent.Controls(i))) children.push_back(child);
  }
  const auto rank = [](const TWinControl* c) {
    return c->TabOrder() < 0 ? INT_MAX : c->TabOrder();
  };
  std::stable_sort(children.begin(), children.end(),
                   [&](const TWinControl* a, const TWinControl* b) { return rank(a) < rank(b); });
  for (TWinControl* child : children) {
    if (child->TabStop()) chain.push_back(child);
    collectTabStops(*child, chain);
  }
}

}  // namespace

TScreen* const Screen = &theScreen;

TForm::~TForm() {
  // The controls go before the window that holds them; their events stop
  // first, since the derived form's handlers are gone already.
  Destroying();
  DestroyComponents();
}

void TForm::Loaded() {
  FLoaded = true;
  ApplyTabChain();
  const std::vector<TWinControl*> chain = TabChain();
  if (!chain.empty()) chain.front()->SetFocus();
}

std::vector<TWinControl*> TForm::TabChain() const {
  std::vector<TWinControl*> chain;
  collectTabStops(*this, chain);
  return chain;
}

void TForm::DoCreate() {
  if (OnCreate) chronalt::forms::guarded([this] { OnCreate(this); });
}

TApplication::~TApplication() {
  // The forms go while the toolkit is still there.
  Destroying();
  DestroyComponents();
  Application = nullptr;
}

std::string TApplication::Title() const { return chronalt::forms::applicationTitle(); }
