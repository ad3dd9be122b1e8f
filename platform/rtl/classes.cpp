#include "platform/rtl/classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  Destroying();
  DestroyComponents();
  if (FOwner) std::erase(FOwner->FComponents, this);
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  const auto found = std::find_if(FComponents.begin(), FComponents.end(),
                                  [AName](const TComponent* c) { return c->FName == AName; });
  return found == FComponents.end() ? nullptr : *found;
}

void TComponent::SetName(const std::string& Value) { FName = Value; }

void TComponent::Destroying() {
  if (FDestroying) return;
  FDestroying = true;
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) delete FComponents.back();  // each leaves the list itself
}
