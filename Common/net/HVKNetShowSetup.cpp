/*
 * Builds display descriptors carrying the defaults of the member initialisers.
 */
#include "Common/net/HVKNetShowSetup.h"

std::shared_ptr<HVKNetShowSetup> HVKNetShowSetup::create()
{
    return std::shared_ptr<HVKNetShowSetup>(new HVKNetShowSetup());
}
