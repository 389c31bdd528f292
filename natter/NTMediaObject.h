#pragma once

// The base of the media objects a media message carries (web page, image, music, ...). The
// exchange record names each kind by its object type; a kind the library does not know has none,
// and a message carrying it is refused when sent.
//
// Values only: they validate nothing themselves; the limits apply when a message is sent.

#include <optional>
#include <string>
#include <vector>

class NTMediaObject {
public:
    virtual ~NTMediaObject() = default;
    NTMediaObject(const NTMediaObject&) = delete;
    NTMediaObject& operator=(const NTMediaObject&) = delete;

    // The object type of the exchange record; nothing for a kind the library does not know.
    virtual std::optional<int> objectType() const = 0;
    // The main address (absent for kinds that have none).
    virtual const std::optional<std::string>& mainUrl() const = 0;
    // Every address field, for the length limit.
    virtual std::vector<std::optional<std::string>> urlFields() const { return { mainUrl() }; }
    // The object's data, for the presence rule and the size limit (absent for kinds without).
    virtual std::optional<std::string> objectData() const { return std::nullopt; }

protected:
    NTMediaObject() = default;
};
