/*
 * Reads one open-platform request into a KWOpenRequest. read decodes the raw query through
 * parseQuery, then handles a non-empty POST body in one of two ways: it splits a
 * multipart/form-data body with kwParseMultipart, or it decodes any other body as a form.
 * kwHeaderParameter pulls the name, filename and boundary values out of header text for both
 * paths. Any refusal sets status and refusal and returns the fields read up to that point.
 * isOpenApiPath is a separate check of a path against a fixed list.
 */
#include "backend/kwopen/KWOpenRequest.h"

#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"

namespace backend {

namespace {

std::string kwHeaderParameter(const std::string& header, const std::string& name)
{
    // Takes the first occurrence of "name=" in the text. For `form-data; name="photo"`, at points
    // at "name" and start lands on the opening quote.
    auto at = header.find(name + "=");
    if (at == std::string::npos)
        return {};
    auto start = at + name.size() + 1;
    // A quoted value runs to the next quote, so `name="a b"` yields "a b". An unclosed quote
    // yields an empty string, the same as an absent parameter.
    if (start < header.size() && header[start] == '"') {
        auto end = header.find('"', start + 1);
        return end == std::string::npos ? std::string() : header.substr(start + 1, end - start - 1);
    }
    // An unquoted value stops at a semicolon, space or line break, or runs to the end of the text.
    // For example, `boundary=xyz; charset=utf-8` yields "xyz".
    auto end = header.find_first_of("; \r\n", start);
    return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Splits a multipart body at its boundary into text fields and file parts; false when the body
// does not have the form its boundary announces.
bool kwParseMultipart(const std::string& body, const std::string& boundary, KWOpenRequest& out)
{
    const std::string delimiter = "--" + boundary;
    // Anything before the first delimiter is skipped as preamble.
    auto pos = body.find(delimiter);
    if (pos == std::string::npos)
        return false;
    pos += delimiter.size();
    while (true) {
        // Each delimiter must be followed either by "--", the closing delimiter that ends parsing
        // with success, or by CRLF and a part's headers. Anything else makes the body malformed.
        if (body.compare(pos, 2, "--") == 0)
            return true;
        if (body.compare(pos, 2, "\r\n") != 0)
            return false;
        pos += 2;
        auto headerEnd = body.find("\r\n\r\n", pos);
        if (headerEnd == std::string::npos)
            return false;
        const std::string headers = body.substr(pos, headerEnd - pos);
        // A part's content ends at the CRLF before the next delimiter, so that CRLF counts as part
        // of the delimiter and is not kept in the content.
        auto next = body.find("\r\n" + delimiter, headerEnd + 4);
        if (next == std::string::npos)
            return false;
        std::string content = body.substr(headerEnd + 4, next - headerEnd - 4);
        const std::string name = kwHeaderParameter(headers, "name");
        if (name.empty())
            return false;
        // A part whose headers contain filename= goes into files, and its filename is stored as
        // the field "<name>.filename". A repeated name overwrites the earlier part.
        if (headers.find("filename=") != std::string::npos) {
            out.files[name] = std::move(content);
            out.fields[name + ".filename"] = kwHeaderParameter(headers, "filename");
        } else {
            out.fields[name] = std::move(content);
        }
        // Skips the CRLF and the delimiter, leaving pos where the next "--" or CRLF check expects
        // it.
        pos = next + 2 + delimiter.size();
    }
}

} // namespace

std::optional<std::map<std::string, std::string>> KWOpenRequest::parseQuery(std::string_view query)
{
    // An empty query is valid and yields an empty map, not nullopt.
    if (query.empty())
        return std::map<std::string, std::string> {};
    auto parsed = FormDecoding::parseForm(query);
    if (!parsed.form)
        return std::nullopt;
    return parsed.form->fields;
}

KWOpenRequest KWOpenRequest::read(const ServiceCall& call, size_t maxMultipartBytes, size_t maxQueryBytes)
{
    KWOpenRequest out;
    auto refuse = [&out](int status, std::string why) {
        out.status = status;
        out.refusal = std::move(why);
        return out;
    };
    const std::string query = call.rawQuery();
    // The length bound is checked before decoding, so an oversize query is never parsed.
    if (query.size() > maxQueryBytes)
        return refuse(413, "the query is too long");
    auto fields = parseQuery(query);
    if (!fields)
        return refuse(400, "the query has a broken escape or is not UTF-8");
    out.fields = std::move(*fields);
    const std::string& body = call.body();
    // Only a POST with a body adds more fields; any other method keeps just the query's fields.
    if (call.method() != "POST" || body.empty())
        return out;
    const std::string contentType = call.header("Content-Type");
    // rfind at position 0 is a prefix test, so a Content-Type that carries parameters after the
    // media type still matches.
    if (contentType.rfind("multipart/form-data", 0) == 0) {
        // Multipart bodies are limited by the caller's bound; every other body is limited by the
        // fixed kMaxPlainBodyBytes.
        if (body.size() > maxMultipartBytes)
            return refuse(413, "the multipart body is too large");
        const std::string boundary = kwHeaderParameter(contentType, "boundary");
        if (boundary.empty())
            return refuse(400, "multipart body without a boundary");
        if (!kwParseMultipart(body, boundary, out))
            return refuse(400, "the multipart body is malformed");
        return out;
    }
    if (body.size() > kMaxPlainBodyBytes)
        return refuse(413, "the body is too large");
    auto form = parseQuery(body);
    if (!form)
        return refuse(400, "the body has a broken escape or is not UTF-8");
    // Body fields overwrite query fields that share a key. Multipart parts do the same through the
    // map assignments in kwParseMultipart.
    for (auto& [key, value] : *form)
        out.fields[key] = std::move(value);
    return out;
}

bool KWOpenRequest::isOpenApiPath(const std::string& path)
{
    static const char* const paths[] = { "user/get_simple_userinfo", "photo/list_album", "photo/list_photo",
        "share/add_share", "photo/upload_pic", "photo/add_album", "blog/add_one_blog", "user/check_page_fans",
        "shuoshuo/add_topic", "user/get_vip_info", "user/get_vip_rich_info", "friends/match_nick_tips_weibo",
        "friends/get_intimate_friends_weibo", "user/set_user_face" };
    // The comparison is exact and case-sensitive, so a path with a leading slash or a query string
    // does not match.
    for (const char* known : paths) {
        if (path == known)
            return true;
    }
    return false;
}

} // namespace backend
