/*
 * Makes empty video objects and flattens one into record fields: mediaUrl and mediaLowBandUrl,
 * with no bytes.
 */
#include "natter/media/NTVideoObject.h"

std::shared_ptr<NTVideoObject> NTVideoObject::object() { return std::shared_ptr<NTVideoObject>(new NTVideoObject()); }

NTMediaObjectFields NTVideoObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.mediaUrl = videoUrl_;
    fields.mediaLowBandUrl = videoLowBandUrl_;
    return fields;
}
