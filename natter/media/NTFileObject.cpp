/*
 * Makes empty file objects and flattens one into record fields: fileExtension as fileExt and the
 * bytes as data.
 */
#include "natter/media/NTFileObject.h"

std::shared_ptr<NTFileObject> NTFileObject::object() { return std::shared_ptr<NTFileObject>(new NTFileObject()); }

NTMediaObjectFields NTFileObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.fileExt = fileExtension_;
    fields.data = fileData_;
    return fields;
}
