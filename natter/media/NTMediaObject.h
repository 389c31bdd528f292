#pragma once

// The base of the media objects a media message carries (image, music, video, web page, file,
// app extend, emoticon). The exchange record names each kind by its object type and carries its
// fields flat, under the keys of `NTMediaObjectFields`; a kind the library does not know has no
// type, and a message carrying it is refused when sent.
//
// Values only: they validate nothing themselves; the limits apply when a message is sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A media object's fields as the exchange record carries them. The main address is `mediaUrl`
// (absent for the file and emoticon kinds); `data` is the object's bytes.
struct NTMediaObjectFields {
    std::optional<std::string> mediaUrl;
    std::optional<std::string> mediaLowBandUrl;
    std::optional<std::string> mediaDataUrl;
    std::optional<std::string> mediaLowBandDataUrl;
    std::optional<std::string> extInfo;
    std::optional<std::string> fileExt;
    std::optional<std::string> data;
};

class NTMediaObject {
public:
    virtual ~NTMediaObject() = default;
    NTMediaObject(const NTMediaObject&) = delete;
    NTMediaObject& operator=(const NTMediaObject&) = delete;

    // A new object of the kind the record's object type names, filled from its fields; nothing for
    // a type no kind has.
    static std::shared_ptr<NTMediaObject> objectWithRecordFields(uint32_t objectType,
        const NTMediaObjectFields& fields);

    // The object type of the exchange record; nothing for a kind the library does not know.
    virtual std::optional<uint32_t> objectType() const = 0;
    virtual NTMediaObjectFields recordFields() const = 0;

protected:
    NTMediaObject() = default;
};
