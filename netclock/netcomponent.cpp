/*
 * Builds the exception text: code 301 with "x" reads "301: x".
 */
#include "netclock/netcomponent.h"

ENetComponent::ENetComponent(int32_t err, const std::string& desc)
    : Exception(IntToStr(err) + ": " + desc), Code(err) {}

TNetComponent::TNetComponent(QObject* AOwner) : QObject(AOwner) {}
