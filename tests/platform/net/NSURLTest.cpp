/*
 * Unit tests for NSURL parsing, NSMutableURLRequest header, body and copy rules, and
 * NSHTTPURLResponse's reading of header fields, with no network involved. Most are table-driven:
 * each row goes through the parser or constructor and every accessor is compared. Optional
 * expectations tell an absent part apart from an empty one.
 */
#include <gtest/gtest.h>

#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"

using namespace platform;

namespace {

TEST(NSURLTest, SplitsValidAddressesIntoTheirParts)
{
    // nullopt means the part is absent, while "" means present but empty: "empty query" expects ""
    // where "service call" expects nullopt, and "empty port" gives no port at all.
    static const struct {
        const char* name;
        const char* text;
        std::optional<std::string> scheme, user, password, host;
        std::optional<long> port;
        std::string path;
        std::optional<std::string> query, fragment;
    } cases[] = {
        { "service call", "http://delivery.fieldlark.test/pzt/home", "http", {}, {}, "delivery.fieldlark.test", {},
            "/pzt/home", {}, {} },
        { "every part", "http://user:pw@h.test:8080/a/b/?x=1&y=%E4%B8%AD#top", "http", "user", "pw", "h.test", 8080,
            "/a/b", "x=1&y=%E4%B8%AD", "top" },
        { "IPv6 literal", "https://[::1]:8443/", "https", {}, {}, "::1", 8443, "/", {}, {} },
        { "no path", "http://h.test", "http", {}, {}, "h.test", {}, "", {}, {} },
        { "empty port", "http://h.test:/x", "http", {}, {}, "h.test", {}, "/x", {}, {} },
        { "escaped path is decoded", "http://h.test/a%20b/%E4%B8%AD", "http", {}, {}, "h.test", {}, "/a b/中", {}, {} },
        { "query holding an address", "itms-services://?action=download-manifest&url=https://h.test/p", "itms-services",
            {}, {}, "", {}, "", "action=download-manifest&url=https://h.test/p", {} },
        { "empty query", "http://h.test/crash/ios/handleException?", "http", {}, {}, "h.test", {},
            "/crash/ios/handleException", "", {} },
        { "relative reference", "a/b?c", {}, {}, {}, {}, {}, "a/b", "c", {} },
    };
    // path() decodes percent escapes and drops a trailing slash ("/a/b/" becomes "/a/b"), while a
    // bare "/" stays "/"; query() keeps its escapes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto url = NSURL::URLWithString(c.text);
        // Stops the case before its accessors dereference a null URL.
        ASSERT_TRUE(url);
        // absoluteString must give back the exact input, even where path() decodes it.
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->user(), c.user);
        EXPECT_EQ(url->password(), c.password);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
    }
}

TEST(NSURLTest, RefusesTextsThatAreNotURLs)
{
    // Every row must be refused; 65536 is one past the largest port a URL may carry.
    static const struct {
        const char* name;
        const char* text;
    } cases[] = {
        { "empty", "" },
        { "space", "http://h.test/a b" },
        { "unescaped non-ASCII", "http://h.test/\xE4\xB8\xAD" },
        { "bad escape", "http://h.test/%zz" },
        { "truncated escape", "http://h.test/a%4" },
        { "port past 65535", "http://h.test:65536/" },
        { "port with a letter", "http://h.test:8a/" },
        { "unclosed IPv6 literal", "http://[::1/" },
        { "scheme starting with a digit", "1http://h.test/" },
        { "angle brackets", "http://h.test/?a=<b>" },
        { "second fragment mark", "http://h.test/#a#b" },
        { "braces", "http://h.test/{x}" },
        { "bar", "http://h.test/a|b" },
        { "space in host", "http://h test/" },
        { "control character", "http://h.test/\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(NSURL::URLWithString(c.text));
    }
}

TEST(NSURLRequestTest, HeaderFieldNamesIgnoreCaseAndKeepTheFirstSpelling)
{
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://h.test/"));
    request->setValue("text/plain", "Content-Type");
    // Setting a field under another spelling replaces its value but keeps the first spelling as
    // the key.
    request->setValue("application/json", "content-type");
    ASSERT_EQ(request->allHTTPHeaderFields().size(), 1u);
    EXPECT_EQ(request->allHTTPHeaderFields().begin()->first, "Content-Type");
    EXPECT_EQ(request->valueForHTTPHeaderField("CONTENT-TYPE"), "application/json");

    request->addValue("gzip", "Accept-Encoding");
    // addValue joins repeated values with a comma and no space, giving "gzip,deflate".
    request->addValue("deflate", "accept-encoding");
    EXPECT_EQ(request->valueForHTTPHeaderField("Accept-Encoding"), "gzip,deflate");

    // nullopt removes the field, matched without regard to case.
    request->setValue(std::nullopt, "CONTENT-type");
    EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Type"));
}

TEST(NSURLRequestTest, CopiesAreIndependentAndDefaultsAreThePlatforms)
{
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://h.test/"));
    EXPECT_EQ(request->HTTPMethod(), "GET");
    // The default timeout of 60 counts as not explicit.
    EXPECT_EQ(request->timeoutInterval(), 60.0);
    EXPECT_FALSE(request->hasExplicitTimeoutInterval());
    EXPECT_FALSE(request->HTTPBody());

    // A copy taken before the edits must keep GET and no body.
    const auto frozen = request->copy();
    request->setHTTPMethod("POST");
    // The explicit length keeps the embedded NUL inside the body.
    request->setHTTPBody(std::string("a\0b", 3));
    request->setTimeoutInterval(15);
    request->setCachePolicy(NSURLRequestReloadIgnoringLocalCacheData);
    EXPECT_EQ(frozen->HTTPMethod(), "GET");
    EXPECT_FALSE(frozen->HTTPBody());
    EXPECT_EQ(request->HTTPBody(), std::string("a\0b", 3));
    EXPECT_TRUE(request->hasExplicitTimeoutInterval());
    EXPECT_EQ(request->cachePolicy(), NSURLRequestReloadIgnoringLocalCacheData);

    // Setting 0 restores the default of 60 and clears the explicit flag.
    request->setTimeoutInterval(0);
    EXPECT_EQ(request->timeoutInterval(), 60.0);
    EXPECT_FALSE(request->hasExplicitTimeoutInterval());

    // Copies share the body they were made with; giving the original another leaves theirs.
    const auto withBody = request->copy();
    const auto editable = request->mutableCopy();
    request->setHTTPBody(std::string("other"));
    editable->setHTTPBody(std::nullopt);
    EXPECT_EQ(withBody->HTTPBody(), std::string("a\0b", 3));
    EXPECT_EQ(request->HTTPBody(), "other");
    EXPECT_FALSE(editable->HTTPBody());
}

TEST(NSURLRequestTest, ABodyInPiecesReadsAcrossTheirBoundariesAndJoinsOnlyWhenAsked)
{
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://h.test/"));
    const auto picture = std::make_shared<const std::string>("PICTURE");
    // "ab" + "PICTURE" + "yz" is 2 + 7 + 2 = 11 bytes; the null and the empty piece add nothing.
    request->setHTTPBodyPieces({ std::make_shared<const std::string>("ab"), nullptr, picture,
        std::make_shared<const std::string>(""), std::make_shared<const std::string>("yz") });
    const auto& body = request->sharedHTTPBody();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), 11u);
    // contiguous() is empty for a body in pieces; it holds the whole string only for a single run.
    EXPECT_FALSE(body->contiguous());

    const struct {
        std::size_t offset;
        std::size_t length;
        std::string expected;
    } reads[] = {
        { 0, 11, "abPICTUREyz" },
        { 0, 100, "abPICTUREyz" },
        { 1, 3, "bPI" },
        { 2, 7, "PICTURE" },
        { 8, 2, "Ey" },
        { 10, 5, "z" },
        { 11, 5, "" },
        { 40, 5, "" },
    };
    // read returns the bytes copied and `out` is cut to that count; at offset 8, "PICTURE" covers
    // 2–8, so the read gives "E" then the "y" of the next piece; at or past 11 it copies nothing.
    for (const auto& r : reads) {
        SCOPED_TRACE(r.offset);
        std::string out(r.length, '\0');
        out.resize(body->read(r.offset, out.data(), out.size()));
        EXPECT_EQ(out, r.expected);
    }
    // HTTPBody joins the pieces into one string only when it is asked for.
    EXPECT_EQ(request->HTTPBody(), "abPICTUREyz");
    // A copy shares the body, pieces and all.
    EXPECT_EQ(request->copy()->sharedHTTPBody(), body);

    // No pieces still gives an engaged, empty body rather than nullopt.
    request->setHTTPBodyPieces({});
    ASSERT_TRUE(request->HTTPBody());
    EXPECT_EQ(request->HTTPBody(), "");
    request->setHTTPBody(std::string("one run"));
    ASSERT_TRUE(request->sharedHTTPBody()->contiguous());
    EXPECT_EQ(*request->sharedHTTPBody()->contiguous(), "one run");
}

TEST(NSHTTPURLResponseTest, ReadsLengthTypeAndCharsetFromHeaderFields)
{
    // Field names are matched in any case, the MIME type and charset come out lower-cased and
    // unquoted, and Content-Length is trimmed; text that is not a number, or a negative one,
    // yields NSURLResponseUnknownLength.
    static const struct {
        const char* name;
        HTTPHeaderFields fields;
        long long length;
        std::optional<std::string> mimeType, encoding;
    } cases[] = {
        { "JSON with quoted charset",
            { { "content-type", "Application/JSON; Charset=\"UTF-8\"" }, { "Content-Length", " 42 " } }, 42,
            "application/json", "utf-8" },
        { "no charset", { { "Content-Type", "image/png" } }, NSURLResponseUnknownLength, "image/png", {} },
        { "charset after another parameter", { { "Content-Type", "text/html; q=1; charset=GBK" } },
            NSURLResponseUnknownLength, "text/html", "gbk" },
        { "length that is not a number", { { "Content-Length", "12abc" } }, NSURLResponseUnknownLength, {}, {} },
        { "negative length", { { "Content-Length", "-5" } }, NSURLResponseUnknownLength, {}, {} },
        { "no fields", {}, NSURLResponseUnknownLength, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response
            = NSHTTPURLResponse::initWithURL(NSURL::URLWithString("http://h.test/"), 200, "HTTP/1.1", c.fields);
        EXPECT_EQ(response->expectedContentLength(), c.length);
        EXPECT_EQ(response->MIMEType(), c.mimeType);
        EXPECT_EQ(response->textEncodingName(), c.encoding);
    }
}

} // namespace
