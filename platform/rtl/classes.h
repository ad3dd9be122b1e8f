#pragma once
// The framework's component base: a component belongs to the owner it was
// created with, which destroys it with itself (the components it owns go
// newest first). A component destroyed before its owner leaves the owner's
// list. Not thread-safe: owner and components live on one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
  // The first component of this owner with that design name; null when none.
  TComponent* FindComponent(std::string_view AName) const;

  // The design name; a control shows it to the toolkit as its own name.
  const std::string& Name() const { return FName; }
  virtual void SetName(const std::string& Value);

  // A free integer of pointer width for the owner's use.
  intptr_t Tag = 0;

  // Marks this component and every one it owns as being destroyed: from
  // then on their events are no longer delivered. The destructor does it
  // first; an owner whose own parts go before its components calls it
  // earlier.
  void Destroying();
  bool IsDestroying() const { return FDestroying; }
  // Destroys the owned components, newest first.
  void DestroyComponents();

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  std::string FName;
  bool FDestroying = false;
};

// The sender of an event: every sender here is a component.
using TObject = TComponent;
