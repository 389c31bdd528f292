#pragma once

// An address as the platform's URL object holds it: the text it was made from, split into its
// parts by an RFC 3986 parser.
//
// `URLWithString` answers null for a text that is not a URL reference: an empty text, characters
// that may not stand in a URL unescaped (space, non-ASCII, control characters, " < > \ ^ ` { | }),
// a "%" not followed by two hexadecimal digits, a malformed scheme, authority or port (past
// 65535). Relative references ("a/b?c") are URLs too; they have no scheme and no host.
//
// Parts answer as the platform does: `host` without the brackets of an IPv6 literal, `port`
// null when the text names none, `path` percent-decoded with a trailing "/" dropped (except the
// root "/"), `query` and `fragment` as written. Objects are immutable and shared freely between
// threads.
//
//   auto url = NSURL::URLWithString("http://delivery.fieldlark.test:8080/pzt/home?x=1#top");
//   url->host();   // "delivery.fieldlark.test"
//   url->port();   // 8080
//   url->path();   // "/pzt/home"
//   url->query();  // "x=1"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class NSURL {
public:
    static std::shared_ptr<NSURL> URLWithString(std::string_view URLString);

    const std::string& absoluteString() const { return text_; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    const std::optional<std::string>& host() const { return host_; }
    const std::optional<long>& port() const { return port_; }
    std::string path() const;
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // The text without its fragment: what goes on the wire.
    std::string absoluteStringWithoutFragment() const;

private:
    NSURL() = default;

    std::string text_;
    std::optional<std::string> scheme_;
    std::optional<std::string> user_;
    std::optional<std::string> password_;
    std::optional<std::string> host_;
    std::optional<long> port_;
    std::string rawPath_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace platform
