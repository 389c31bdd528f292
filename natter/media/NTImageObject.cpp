/*
 * Makes empty image objects and flattens one into record fields: its address as mediaUrl and its
 * bytes as data.
 */
#include "natter/media/NTImageObject.h"

std::shared_ptr<NTImageObject> NTImageObject::object() { return std::shared_ptr<NTImageObject>(new NTImageObject()); }

NTMediaObjectFields NTImageObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.mediaUrl = imageUrl_;
    fields.data = imageData_;
    return fields;
}
