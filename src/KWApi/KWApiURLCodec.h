#pragma once

// Putting the share URLs together and taking KW's URLs apart.
//
// The encoder writes scheme "://" host path, then "?" and "key=value" pairs joined by "&", and
// escapes the text as the platform escapes characters that may not stand in a URL (UTF-8 bytes as
// %XX; separators and the Base64 characters "+", "/" and "=" stay). An escape already in the text
// ("%" and two hexadecimal digits, as a raw value escaped by its builder) is kept as it is.
//
// The decoder splits the query at "&" and each piece at its first "="; pieces without "=" are
// skipped, a later key overwrites an earlier one, and values stay as the URL holds them — still
// percent-escaped, deliberately, as KW's peers expect.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURL.h"

using KWQueryItems = std::map<std::string, std::string>;

class KWApiURLEncoder {
public:
    KWApiURLEncoder() = delete;
    // +[KWApiURLEncoder urlWithScheme:host:path:queryItem:]; nothing without a scheme.
    static std::shared_ptr<platform::NSURL> urlWithScheme(const std::optional<std::string>& scheme,
        const std::optional<std::string>& host, const std::optional<std::string>& path, const KWQueryItems& queryItem);
};

class KWApiURLDecoder {
public:
    // +[KWApiURLDecoder decoderWithUrl:]
    static std::shared_ptr<KWApiURLDecoder> decoderWithUrl(const std::shared_ptr<platform::NSURL>& url);

    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& host() const { return host_; }
    const std::string& path() const { return path_; }
    const KWQueryItems& queryItem() const { return queryItem_; }
    // The value under a key, when there is one.
    std::optional<std::string> value(const std::string& key) const;

private:
    KWApiURLDecoder() = default;

    std::optional<std::string> scheme_;
    std::optional<std::string> host_;
    std::string path_;
    KWQueryItems queryItem_;
};
