#pragma once

// What one request to the KW open platform carries: the query's and the body's fields (a form
// body, or the text parts of a multipart body), and the multipart body's file parts. Reading
// refuses, with the HTTP status to answer, a query past its bound or with broken escapes, a
// multipart body without a boundary or past its bound, and any other body past 1 MiB.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace backend {

struct ServiceCall;

struct KWOpenRequest {
    std::map<std::string, std::string> fields;
    std::map<std::string, std::string> files;
    std::string refusal; // empty when the request was read
    int status = 200;

    static constexpr size_t kMaxPlainBodyBytes = 1024 * 1024;

    static KWOpenRequest read(const ServiceCall& call, size_t maxMultipartBytes, size_t maxQueryBytes);
    // "k=v&..." with escapes decoded ("+" a space); nothing when an escape is broken.
    static std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query);
    // The open API's fourteen paths.
    static bool isOpenApiPath(const std::string& path);
};

} // namespace backend
