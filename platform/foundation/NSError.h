#pragma once

// The one error value of the whole tree: a domain, a code and a user-information dictionary, as
// the platform's error object carries them. Application failures, platform failures (files, JSON,
// URL loading) and library failures are all expressed with it; `Result<T>` pairs it with a value.
//
//   return NSError::errorWithDomain("ServerReturnErrorDomain", -1,
//       {{NSLocalizedDescriptionKey, "服务器处理问题"}});

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr char NSCocoaErrorDomain[] = "NSCocoaErrorDomain";
inline constexpr char NSPOSIXErrorDomain[] = "NSPOSIXErrorDomain";
inline constexpr char NSURLErrorDomain[] = "NSURLErrorDomain";

inline constexpr char NSLocalizedDescriptionKey[] = "NSLocalizedDescription";
inline constexpr char NSLocalizedFailureReasonErrorKey[] = "NSLocalizedFailureReason";
inline constexpr char NSDebugDescriptionErrorKey[] = "NSDebugDescription";
inline constexpr char NSFilePathErrorKey[] = "NSFilePath";
inline constexpr char NSUnderlyingErrorKey[] = "NSUnderlyingError";

class NSError {
public:
    // `userInfo` is a JSON object; any other value is replaced by an empty object.
    NSError(std::string domain, long code, nlohmann::json userInfo = nlohmann::json::object());
    static NSError errorWithDomain(std::string domain, long code, nlohmann::json userInfo = nlohmann::json::object());

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    const nlohmann::json& userInfo() const { return userInfo_; }

    // The user information's description when it holds a text; otherwise the platform's generic
    // sentence naming the domain and the code.
    std::string localizedDescription() const;
    std::optional<std::string> localizedFailureReason() const;
    // "Error Domain=<domain> Code=<code> "<description>" UserInfo=<dictionary>", as "%@" writes it.
    std::string description() const;

    friend bool operator==(const NSError&, const NSError&) = default;

private:
    std::string domain_;
    long code_ = 0;
    nlohmann::json userInfo_;
};

} // namespace platform
