/*
 * Rebuilds a media object from the exchange record. The object type picks the kind: 2 image, 3
 * music, 4 video, 5 web page, 6 file, 7 app extend, 8 emoticon. Only the fields written by that
 * kind's recordFields are copied back, so flattening an object and rebuilding it restores the same
 * values. Fields a kind does not use are ignored, and each call makes a new object.
 */
#include "natter/media/NTMediaObject.h"

#include "natter/media/NTAppExtendObject.h"
#include "natter/media/NTEmoticonObject.h"
#include "natter/media/NTFileObject.h"
#include "natter/media/NTImageObject.h"
#include "natter/media/NTMusicObject.h"
#include "natter/media/NTVideoObject.h"
#include "natter/media/NTWebpageObject.h"

std::shared_ptr<NTMediaObject> NTMediaObject::objectWithRecordFields(uint32_t objectType,
    const NTMediaObjectFields& fields)
{
    switch (objectType) {
    case 2: {
        auto image = NTImageObject::object();
        image->setImageUrl(fields.mediaUrl);
        image->setImageData(fields.data);
        return image;
    }
    case 3: {
        auto music = NTMusicObject::object();
        music->setMusicUrl(fields.mediaUrl);
        music->setMusicLowBandUrl(fields.mediaLowBandUrl);
        music->setMusicDataUrl(fields.mediaDataUrl);
        music->setMusicLowBandDataUrl(fields.mediaLowBandDataUrl);
        return music;
    }
    case 4: {
        auto video = NTVideoObject::object();
        video->setVideoUrl(fields.mediaUrl);
        video->setVideoLowBandUrl(fields.mediaLowBandUrl);
        return video;
    }
    case 5: {
        auto page = NTWebpageObject::object();
        page->setWebpageUrl(fields.mediaUrl);
        return page;
    }
    case 6: {
        auto file = NTFileObject::object();
        file->setFileExtension(fields.fileExt);
        file->setFileData(fields.data);
        return file;
    }
    case 7: {
        auto extend = NTAppExtendObject::object();
        extend->setUrl(fields.mediaUrl);
        extend->setExtInfo(fields.extInfo);
        extend->setFileData(fields.data);
        return extend;
    }
    case 8: {
        auto emoticon = NTEmoticonObject::object();
        emoticon->setEmoticonData(fields.data);
        return emoticon;
    }
    // Any other type, such as 0, 1 or 9, gives nullptr, which AppCommunicateData::mediaMessage
    // passes on as no message.
    default:
        return nullptr;
    }
}
