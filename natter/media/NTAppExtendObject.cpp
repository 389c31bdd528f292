/*
 * Makes empty app extend objects and flattens one into record fields: url as mediaUrl, extInfo as
 * extInfo, and fileData as data.
 */
#include "natter/media/NTAppExtendObject.h"

std::shared_ptr<NTAppExtendObject> NTAppExtendObject::object()
{
    return std::shared_ptr<NTAppExtendObject>(new NTAppExtendObject());
}

NTMediaObjectFields NTAppExtendObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.mediaUrl = url_;
    fields.extInfo = extInfo_;
    fields.data = fileData_;
    return fields;
}
