/*
 * Makes an empty web page object through its private constructor.
 */
#include "natter/NTWebpageObject.h"

std::shared_ptr<NTWebpageObject> NTWebpageObject::object()
{
    return std::shared_ptr<NTWebpageObject>(new NTWebpageObject());
}
