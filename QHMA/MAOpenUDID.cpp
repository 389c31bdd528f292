/*
 * Forwards the platform's OpenUDID value unchanged as the library's device identifier.
 */
#include "QHMA/MAOpenUDID.h"

#include "platform/device/OpenUDID.h"

std::string MAOpenUDID::value() { return platform::OpenUDID::value(); }
