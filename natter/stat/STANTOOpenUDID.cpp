/*
 * Passes the platform's OpenUDID value through as the module's device identifier.
 */
#include "natter/stat/STANTOOpenUDID.h"

#include "platform/device/OpenUDID.h"

std::string STANTOOpenUDID::value() { return platform::OpenUDID::value(); }
