#pragma once
// The common base of the network components and their exception class.

#include <cstdint>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"

// An error of a network component: the engine's result code and a message
// made of the code in decimal, ": " and the description.
class ENetComponent : public Exception {
 public:
  // Code := err; the message reads err in decimal, ": " and desc.
  static ENetComponent CreateCode(int32_t err, const std::string& desc) {
    return ENetComponent(err, desc);
  }

  int32_t Code;

 protected:
  ENetComponent(int32_t err, const std::string& desc);
};

// The common base of the components; it holds no state of its own. The owner
// destroys the component with itself.
class TNetComponent : public TComponent {
 public:
  explicit TNetComponent(TComponent* AOwner);
};
