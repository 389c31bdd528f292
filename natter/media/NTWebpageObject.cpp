/*
 * Makes empty web page objects and flattens one into record fields, where only its address
 * appears, as mediaUrl.
 */
#include "natter/media/NTWebpageObject.h"

std::shared_ptr<NTWebpageObject> NTWebpageObject::object()
{
    return std::shared_ptr<NTWebpageObject>(new NTWebpageObject());
}

NTMediaObjectFields NTWebpageObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.mediaUrl = webpageUrl_;
    return fields;
}
