#include "netclock/netcomponent.h"

ENetComponent::ENetComponent(int32_t err, const std::string& desc)
    : Exception(IntToStr(err) + ": " + desc), Code(err) {}

TNetComponent::TNetComponent(TComponent* AOwner) : TComponent(AOwner) {}
