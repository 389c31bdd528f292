#pragma once

// The parts of one channel URL: scheme, host, path without its leading "/", and the query as a
// dictionary of texts. The query is not percent-decoded: the peers put the pasteboard's name and type
// in the query as they stand.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class NSURL;
} // namespace platform

class ZodoruzUrlDecoder {
public:
    // Nothing for an absent URL.
    static std::shared_ptr<ZodoruzUrlDecoder> decoderWithUrl(const std::shared_ptr<platform::NSURL>& url);

    std::optional<std::string> scheme;
    std::optional<std::string> host;
    // The path after its "/"; nothing for a path of one character or none.
    std::optional<std::string> path;
    // Pieces of the query with a "=": the text before the first "=" to the rest; a later key
    // replaces an earlier one.
    const nlohmann::json& queryItem() const { return queryItem_; }

private:
    nlohmann::json queryItem_ = nlohmann::json::object();
};
