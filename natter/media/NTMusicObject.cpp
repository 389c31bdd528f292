/*
 * Makes empty music objects and flattens one into record fields: the page, low-band, stream and
 * low-band stream addresses go under the four media*Url keys.
 */
#include "natter/media/NTMusicObject.h"

std::shared_ptr<NTMusicObject> NTMusicObject::object() { return std::shared_ptr<NTMusicObject>(new NTMusicObject()); }

NTMediaObjectFields NTMusicObject::recordFields() const
{
    NTMediaObjectFields fields;
    fields.mediaUrl = musicUrl_;
    fields.mediaLowBandUrl = musicLowBandUrl_;
    fields.mediaDataUrl = musicDataUrl_;
    fields.mediaLowBandDataUrl = musicLowBandDataUrl_;
    return fields;
}
