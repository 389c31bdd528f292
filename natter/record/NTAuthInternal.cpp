/*
 * Builds empty login record forms, since the constructor is private.
 */
#include "natter/record/NTAuthInternal.h"

std::shared_ptr<NTAuthInternal> NTAuthInternal::create()
{
    return std::shared_ptr<NTAuthInternal>(new NTAuthInternal());
}
