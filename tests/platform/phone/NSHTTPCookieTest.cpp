/*
 * Tests cookie handling and the text helpers around it. It covers reading Set-Cookie fields into
 * cookies, matching cookies to URLs, and joining cookies into a request's cookie field. It covers
 * the shared storage's rules for replacing, expiring and deleting cookies, HTTP dates in three
 * forms, resolving relative references against a page address, and pulling a title out of HTML.
 * The cookie tests reset the main run loop first, so expiry times come from a fixed virtual clock;
 * the helper tests need no fixture. Every test is table-driven, and SCOPED_TRACE names the failing
 * row.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/phone/NSHTTPCookie.h"
#include "platform/phone/NSHTTPCookieStorage.h"
#include "platform/phone/detail/HTTPDate.h"
#include "platform/phone/detail/WebText.h"

using namespace platform;

namespace {

// Returns whatever URLWithString gives; every address in these tables is expected to parse.
std::shared_ptr<NSURL> cookieURL(const std::string& text) { return NSURL::URLWithString(text); }

class CookieTest : public ::testing::Test {
protected:
    // 2026-01-01 00:00 UTC on the virtual clock.
    void SetUp() override { RunLoop::main().resetForTesting(); }
};

} // namespace

TEST_F(CookieTest, SetCookieFieldsAreReadAsThePlatformStoresThem)
{
    // Expiry values are absolute seconds. The reset clock starts at 1767225600, so Max-Age=60
    // gives 1767225660 and an Expires one hour after the start gives 1767229200. The 2015 Expires
    // is ignored because Max-Age is also present. A host-only cookie keeps the bare host, while a
    // Domain attribute is stored with a leading dot. The default path is the request path up to
    // its last slash, so "/pages/item.html" gives "/pages".
    const struct {
        const char* name;
        std::string field;
        std::string from;
        std::vector<std::string> expected; // "name=value domain path expires secure httponly"
    } cases[] = {
        { "host-only with the default path", "a=1", "http://www.shop.test/pages/item.html",
            { "a=1 www.shop.test /pages - 0 0" } },
        { "domain attribute", "a=1; Domain=shop.test; Path=/", "http://www.shop.test/", { "a=1 .shop.test / - 0 0" } },
        { "domain that does not cover the host is refused", "a=1; Domain=other.test", "http://www.shop.test/", {} },
        { "max-age wins over expires", "a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Max-Age=60", "http://shop.test/",
            { "a=1 shop.test / 1767225660 0 0" } },
        { "expires", "a=1; expires=Thu, 01 Jan 2026 01:00:00 GMT", "http://shop.test/",
            { "a=1 shop.test / 1767229200 0 0" } },
        { "two cookies joined, an expires date among them",
            "a=1; Expires=Thu, 01 Jan 2026 01:00:00 GMT; Secure, b=2; HttpOnly", "https://shop.test/x",
            { "a=1 shop.test / 1767229200 1 0", "b=2 shop.test / - 0 1" } },
        { "malformed parts are skipped", "novalue, =empty, ok=yes", "http://shop.test/",
            { "ok=yes shop.test / - 0 0" } },
        { "value with blanks and equals signs", "t= x=y ", "http://shop.test/", { "t=x=y shop.test / - 0 0" } },
    };
    // In the joined row, the comma inside "Thu, 01 Jan" is not taken as a split between cookies,
    // but the comma before "b=2" is. Parts with no "=" or with an empty name are dropped, and
    // blanks around a value are trimmed while inner "=" signs stay.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const auto& cookie :
            NSHTTPCookie::cookiesWithResponseHeaderFields({ { "Set-Cookie", c.field } }, cookieURL(c.from))) {
            // A session cookie has no expiry and prints as "-"; otherwise the expiry is printed as
            // whole seconds.
            const std::string expires
                = cookie->expiresDate() ? std::to_string(static_cast<long long>(*cookie->expiresDate())) : "-";
            // The fields are joined in the same order as the expected strings, so a mismatch shows
            // which field differs.
            got.push_back(cookie->name() + "=" + cookie->value() + " " + cookie->domain() + " " + cookie->path() + " "
                + expires + " " + (cookie->isSecure() ? "1" : "0") + " " + (cookie->isHTTPOnly() ? "1" : "0"));
        }
        // An empty expected list means the field produced no cookie at all, as for a Domain that
        // does not cover the host.
        EXPECT_EQ(got, c.expected);
    }
}

// A leading-dot domain matches the host itself and any host under it, but not "notshop.test",
// whose name only ends in the same letters. A path matches itself and anything below it, but not
// "/cartoon". A secure cookie goes only to https.
TEST_F(CookieTest, CookiesGoOnlyWhereTheirDomainPathAndSchemeAllow)
{
    const auto domainCookie
        = NSHTTPCookie::cookieWithProperties({ "d", "1", ".shop.test", "/", std::nullopt, false, false });
    const auto hostCookie
        = NSHTTPCookie::cookieWithProperties({ "h", "1", "shop.test", "/cart", std::nullopt, false, false });
    const auto secureCookie
        = NSHTTPCookie::cookieWithProperties({ "s", "1", "shop.test", "/", std::nullopt, true, false });
    const struct {
        const char* address;
        bool domain, host, secure;
    } cases[] = {
        { "http://shop.test/", true, false, false },
        { "http://m.shop.test/cart", true, false, false },
        { "http://shop.test/cart", true, true, false },
        { "http://shop.test/cart/items", true, true, false },
        { "http://shop.test/cartoon", true, false, false },
        { "https://shop.test/", true, false, true },
        { "http://notshop.test/", false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(domainCookie->matchesURL(*cookieURL(c.address)), c.domain);
        EXPECT_EQ(hostCookie->matchesURL(*cookieURL(c.address)), c.host);
        EXPECT_EQ(secureCookie->matchesURL(*cookieURL(c.address)), c.secure);
    }
    // Cookies are joined with "; " in the order given, under the key "cookie". An empty list gives
    // no field at all, not an empty one.
    EXPECT_EQ(NSHTTPCookie::requestHeaderFieldsWithCookies({ domainCookie, hostCookie }).at("cookie"), "d=1; h=1");
    EXPECT_TRUE(NSHTTPCookie::requestHeaderFieldsWithCookies({}).empty());
    // An empty name is rejected, so cookieWithProperties returns null.
    EXPECT_FALSE(NSHTTPCookie::cookieWithProperties({ "", "1", "shop.test", "/", std::nullopt, false, false }));
}

TEST_F(CookieTest, TheStorageReplacesExpiresAndDeletesByNameDomainAndPath)
{
    // This is the shared storage, and nothing here empties it first, so the test expects it to
    // start with no cookies.
    const auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    const auto page = cookieURL("http://shop.test/");
    // One header line holds three cookies. c takes the path /deep, while a and b get the default
    // path "/" because the page path is "/".
    storage->setCookies(NSHTTPCookie::cookiesWithResponseHeaderFields({ { "Set-Cookie",
                                                                          "a=1; Max-Age=10, b=2, c=3; Path=/deep" } },
                            page),
        page, page);
    EXPECT_EQ(storage->cookies().size(), 3u);
    // a, b and c all match /deep/x, so front() being c shows that the /deep cookie sorts ahead of
    // the "/" ones.
    EXPECT_EQ(storage->cookiesForURL(cookieURL("http://shop.test/deep/x")).front()->name(), "c");

    // b=22 has the same name, domain and path as b, so it replaces b's value instead of adding a
    // second cookie.
    storage->setCookies(NSHTTPCookie::cookiesWithResponseHeaderFields({ { "Set-Cookie", "b=22" } }, page), page, page);
    // Max-Age=0 makes c already expired, and storing it removes the stored c that has the same
    // name, domain and path.
    storage->setCookies(NSHTTPCookie::cookiesWithResponseHeaderFields({ { "Set-Cookie",
                                                                          "c=0; Path=/deep; Max-Age=0" } },
                            page),
        page, page);
    // A cookie for another site is refused whatever made it.
    storage->setCookies({ NSHTTPCookie::cookieWithProperties(
                            { "x", "1", "evil.test", "/", std::nullopt, false, false }) },
        page, page);
    auto names = [&] {
        std::vector<std::string> got;
        for (const auto& cookie : storage->cookies())
            got.push_back(cookie->name() + "=" + cookie->value());
        return got;
    };
    // a stays ahead of the replaced b, and neither c nor the other site's x is present.
    EXPECT_EQ(names(), (std::vector<std::string> { "a=1", "b=22" }));

    // a's Max-Age=10 ends exactly when the clock has moved 10 seconds, so an expiry equal to the
    // current time counts as expired.
    RunLoop::main().advance(10);
    EXPECT_EQ(names(), std::vector<std::string> { "b=22" });
    // Deletion matches on name, domain and path: the value here is empty and still removes b=22.
    storage->deleteCookie(
        NSHTTPCookie::cookieWithProperties({ "b", "", "shop.test", "/", std::nullopt, false, false }));
    EXPECT_TRUE(storage->cookies().empty());
}

TEST(HTTPDate, TheThreeFormsAndBadDates)
{
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        { "Wed, 21 Oct 2015 07:28:00 GMT", 1445412480 },
        { "Wednesday, 21-Oct-15 07:28:00 GMT", 1445412480 },
        { "Wed Oct 21 07:28:00 2015", 1445412480 },
        { "Thu, 01 Jan 1970 00:00:00 GMT", 0 },
        { "Thu, 01 Foo 2015 07:28:00 GMT", std::nullopt },
        { "Wed, 21 Oct 2015 25:28:00 GMT", std::nullopt },
        { "Wed, 21 Oct 2015", std::nullopt },
        { "", std::nullopt },
        { "99999999999999999999 Oct 2015 07:28:00", std::nullopt },
    };
    // The first three forms all denote 1445412480, and the two-digit year "15" is read as 2015. A
    // bad month name, hour 25, a missing time, empty text and an overflowing day number all give
    // nullopt rather than a value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(detail::parseHTTPDate(c.text), c.expected);
    }
}

TEST(WebText, ReferencesResolveAgainstThePageAddress)
{
    const std::string base = "http://a.test/b/c/d;p?q";
    const struct {
        const char* reference;
        const char* expected;
    } cases[] = {
        { "g", "http://a.test/b/c/g" },
        { "./g", "http://a.test/b/c/g" },
        { "g/", "http://a.test/b/c/g/" },
        { "/g", "http://a.test/g" },
        { "//g.test/x", "http://g.test/x" },
        { "?y", "http://a.test/b/c/d;p?y" },
        { "#s", "http://a.test/b/c/d;p?q#s" },
        { "../g", "http://a.test/b/g" },
        { "../../../g", "http://a.test/g" },
        { "", "http://a.test/b/c/d;p?q" },
        { "tel://10086", "tel://10086" },
        { "https://other.test/a/./b/../c", "https://other.test/a/c" },
    };
    // A bare name replaces the last path segment, and ".." climbs one segment but never above the
    // root. "//" keeps only the scheme, "?y" replaces just the query, and "#s" keeps the query. An
    // empty reference gives the base unchanged. An absolute reference stands on its own but still
    // has its "." and ".." segments removed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(detail::resolveURLReference(base, c.reference), std::optional<std::string>(c.expected));
    }
    // With an empty base a relative reference cannot resolve, so the result is nullopt. A base
    // with no path acts as if its path were "/".
    EXPECT_EQ(detail::resolveURLReference("", "relative"), std::nullopt);
    EXPECT_EQ(detail::resolveURLReference("http://a.test", "x"), std::optional<std::string>("http://a.test/x"));
}

TEST(WebText, TitlesAreDecodedAndTheirBlanksFolded)
{
    const struct {
        const char* html;
        std::optional<std::string> expected;
    } cases[] = {
        { "<html><head><title>Plain</title></head></html>", "Plain" },
        { "<TITLE lang=\"zh\">\n  a &amp;  b\t</TITLE>", "a & b" },
        { "<title>&#x4F60;&#22909;&lt;&bogus;</title>", "你好<&bogus;" },
        { "<titles>no</titles><title>yes</title>", "yes" },
        { "<title>unterminated", "unterminated" },
        { "<p>none</p>", std::nullopt },
        { "<title></title>", "" },
    };
    // Tag names match without regard to case, and only as a whole name, so "<titles>" is skipped;
    // attributes on the tag are allowed. Named and numeric references are decoded, but an unknown
    // one stays as written. Runs of whitespace fold to one blank and the ends are trimmed. An
    // unterminated title runs to the end of the text. No title at all gives nullopt, while an
    // empty title gives an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(detail::documentTitleOfHTML(c.html), c.expected);
    }
}
