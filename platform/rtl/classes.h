#pragma once
// The framework's component base: a component belongs to the owner it was
// created with, which destroys it with itself (the components it owns go
// newest first). A component destroyed before its owner leaves the owner's
// list. Not thread-safe: owner and components live on one thread.

#include <cstddef>
#include <vector>

class TComponent {
 public:
  explicit TComponent(TComponent* AOwner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const {
    return FComponents.at(static_cast<std::size_t>(Index));
  }

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};
