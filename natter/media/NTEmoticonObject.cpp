/*
 * Makes empty emoticon objects and flattens one into record fields, where only its bytes appear,
 * as data.
 */
#include "natter/media/NTEmoticonObject.h"

std::shared_ptr<NTEmoticonObject> NTEmoticonObject::object()
{
    return std::shared_ptr<NTEmoticonObject>(new NTEmoticonObject());
}

NTMediaObjectFields NTEmoticonObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.data = emoticonData_;
    return fields;
}
