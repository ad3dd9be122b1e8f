#include "platform/forms/controls.h"

#include <algorithm>
#include <utility>

#include "platform/forms/forms.h"

TControl::TControl(TComponent* AOwner, TWinControl* AParent,
                   chronalt::forms::PeerPtr<chronalt::forms::ControlPeer> APeer)
    : TComponent(AOwner), FParent(AParent), FPeer(std::move(APeer)) {
  if (FParent) FParent->FControls.push_back(this);
}

TControl::~TControl() {
  if (FParent) std::erase(FParent->FControls, this);
}

TWinControl::TWinControl(TComponent* AOwner, TWinControl* AParent,
                         chronalt::forms::PeerPtr<chronalt::forms::ControlPeer> APeer,
                         bool ATabStop)
    : TControl(AOwner, AParent, std::move(APeer)), FTabStop(ATabStop) {}

TWinControl::~TWinControl() {
  // Controls that outlive their parent no longer stand on it.
  for (TControl* c : FControls) c->FParent = nullptr;
}

void TWinControl::SetTabOrder(int Value) {
  FTabOrder = Value;
  TWinControl* top = this;
  while (top->Parent() != nullptr) top = top->Parent();
  if (auto* form = dynamic_cast<TForm*>(top); form != nullptr && form->IsLoaded()) {
    form->ApplyTabChain();
  }
}
