// The KW open platform's web share spoken to directly: the share pages with their links, what
// "发送" stores and where it leads, the SDK pages' image upload, and hostile requests answered with
// an error text or reply and nothing stored.

#include <gtest/gtest.h>

#include "backend/core/FormDecoding.h"
#include "backend/kwopen/KWOpenPlatform.h"
#include "tests/backend/BackendFixture.h"

namespace backend::testing {
namespace {

// The application id used throughout: it is sent as appId, built into the callback scheme, and
// expected back as the stored sender. Pages built with it answer 200, while the ids "999" and "1"
// below are refused.
constexpr char kAppId[] = "1104862731";

// Joins the pairs in order as key=value with '&' between them, percent-encoding only the values.
// Keys go in raw, and an empty vector gives an empty string.
std::string query(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text;
    // The separator depends on whether anything has been written yet, so the first pair gets no
    // leading '&'.
    for (const auto& [key, value] : pairs)
        text += (text.empty() ? "" : "&") + key + "=" + FormDecoding::percentEncode(value);
    return text;
}

// The href of the link whose text is `text`, unescaped from the markup; empty when there is none.
std::string linkTo(const std::string& page, const std::string& text)
{
    // Finds the first place where an opening tag ends, the link text follows, and the anchor
    // closes. A second link with the same text is never seen.
    const auto end = page.find("\">" + text + "</a>");
    if (end == std::string::npos)
        return {};
    // Searches backwards from the link text, so the nearest href before it is the one belonging to
    // this anchor.
    const auto start = page.rfind("href=\"", end);
    // The 6 skips the characters of href=" themselves, leaving only the quoted address up to the
    // closing quote.
    std::string href = page.substr(start + 6, end - start - 6);
    // The markup escapes '&' as &amp;. For example, "a=1&amp;b=2" becomes "a=1&b=2", ready to be
    // requested as a URL.
    for (std::size_t at = href.find("&amp;"); at != std::string::npos; at = href.find("&amp;", at + 1))
        href.replace(at, 5, "&");
    return href;
}

class KWSharePagesTest : public BackendFixture {
protected:
    // Each call makes a new client for the fixture's KW open port.
    std::unique_ptr<httplib::Client> kw() const { return client(ports_.kwOpen); }

    // Sends the Host header explicitly, so each case chooses the host name its page is requested
    // under while the port stays the same.
    httplib::Result page(const std::string& path, const std::string& query, const std::string& host) const
    {
        return kw()->Get(path + "?" + query, httplib::Headers { { "Host", host } });
    }

    // Reads the "shares" field of the control listing. If the field is absent, the result is a
    // null JSON value, whose size() is 0 and empty() is true, so this reads as nothing stored.
    nlohmann::json shares() const { return control("GET", "/control/kw/shares").value("shares", nlohmann::json()); }

    // The title, summary and site are non-ASCII, and the summary and target URL contain '&', so
    // the tests can check escaping in the markup and decoding in storage.
    static std::vector<std::pair<std::string, std::string>> sdkParams(const std::string& uploadId = "")
    {
        std::vector<std::pair<std::string, std::string>> params = { { "title", "注册栖槐账号" },
            { "summary", "网购上栖槐 & 省钱" }, { "targeturl", "http://promotion.fieldlark.test/r/1?a=1&b=2" },
            { "shareType", uploadId.empty() ? "3" : "2" }, { "appId", kAppId }, { "nobar", "1" }, { "openid", "OPEN1" },
            { "access_token", "TOK1" }, { "site", "禾岭通" } };
        // Without an upload id the share is type 3 with a remote imageUrl; with one it is type 2
        // carrying uploadid, and no image address is given.
        if (uploadId.empty())
            params.emplace_back("imageUrl", "http://promotion.fieldlark.test/p.png");
        else
            params.emplace_back("uploadid", uploadId);
        return params;
    }
};

TEST_F(KWSharePagesTest, EachPageShowsTheShareAndSendStoresItAndLeadsBack)
{
    // Each case names a page and its host, the text of its send link, and the route and target the
    // stored share must record.
    static const struct {
        const char* name;
        const char* path;
        const char* host;
        const char* send;
        const char* route;
        const char* target;
    } cases[] = {
        { "SDK friend", "/open/connect/widget/mobile/kwshare/index.html", "kworchard.fieldlark.test", "发送", "sdkweb",
            "friend" },
        { "SDK Orchard", "/open/connect/widget/mobile/sdk_orshare/index.htm", "kworchard.fieldlark.test", "发表",
            "sdkweb", "orchard" },
        { "browser friend", "/api/check", "kwopenapi.fieldlark.test", "发送", "browser", "friend" },
        { "browser Orchard", "/api/check2", "kwopenapi.fieldlark.test", "发表", "browser", "orchard" },
    };
    // The callback address that the cancel and send links lead to; its scheme is the fixed prefix
    // followed by kAppId.
    const std::string back = std::string("zodoruz") + kAppId + "://kwcallback.fieldlark.test/?#action=shareToKW&";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is cleared before each case, so the single share expected afterwards is this
        // case's own.
        control("DELETE", "/control/kw/shares");
        auto shown = page(c.path, query(sdkParams()), c.host);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->status, 200) << shown->body;
        EXPECT_NE(shown->body.find("注册栖槐账号"), std::string::npos);
        // Text taken from the query appears in the markup with '&' escaped; the stored copy
        // further down keeps the plain '&'.
        EXPECT_NE(shown->body.find("网购上栖槐 &amp; 省钱"), std::string::npos);
        EXPECT_NE(shown->body.find("http://promotion.fieldlark.test/r/1?a=1&amp;b=2"), std::string::npos);
        EXPECT_NE(shown->body.find("<img src=\"http://promotion.fieldlark.test/p.png\">"), std::string::npos);
        // The cancel link leads back to the application with result=cancel and stores nothing.
        EXPECT_EQ(linkTo(shown->body, "取消"), back + "result=cancel");
        EXPECT_TRUE(linkTo(shown->body, "上传图片").empty()) << "no upload without an upload id";

        // The send link is taken from the page itself and requested as-is, under the same host.
        const auto send = linkTo(shown->body, c.send);
        ASSERT_FALSE(send.empty()) << shown->body;
        auto sent = kw()->Get(send, httplib::Headers { { "Host", c.host } });
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->status, 302);
        // The client reads the Location field with its escapes resolved.
        EXPECT_EQ(sent->get_header_value("Location"), back + "result=complete&response={\"ret\":0}");
        // Exactly one share is expected, so a send that stored twice fails here.
        const auto stored = shares();
        ASSERT_EQ(stored.size(), 1u) << stored.dump();
        EXPECT_EQ(stored[0]["route"], c.route);
        EXPECT_EQ(stored[0]["target"], c.target);
        EXPECT_EQ(stored[0]["title"], "注册栖槐账号");
        EXPECT_EQ(stored[0]["description"], "网购上栖槐 & 省钱");
        EXPECT_EQ(stored[0]["url"], "http://promotion.fieldlark.test/r/1?a=1&b=2");
        EXPECT_EQ(stored[0]["previewUrl"], "http://promotion.fieldlark.test/p.png");
        EXPECT_EQ(stored[0]["sender"], kAppId);
        EXPECT_EQ(stored[0]["senderName"], "禾岭通");
        // value() with default 0 covers a missing field: friend targets must carry 10002, Orchard
        // targets nothing or 0.
        EXPECT_EQ(stored[0].value("friend", 0), std::string(c.target) == "friend" ? 10002 : 0);
    }
}

TEST_F(KWSharePagesTest, AnUploadIdOffersTheBridgeAndTheUploadedPictureIsShown)
{
    // Requests go to the SDK friend page; its host is given at each request.
    const auto path = "/open/connect/widget/mobile/kwshare/index.html";
    // Upload id "7" switches the page to share type 2 with no image address, which makes it offer
    // the upload bridge.
    auto shown = page(path, query(sdkParams("7")), "kworchard.fieldlark.test");
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->status, 200) << shown->body;
    const auto upload = linkTo(shown->body, "上传图片");
    // rfind with position 0 only matches at the start, so this checks the link begins with the
    // bridge scheme and action.
    EXPECT_EQ(upload.rfind("openjsbridge://uploadImage?", 0), 0u) << upload;
    EXPECT_NE(upload.find("openid=OPEN1"), std::string::npos);
    EXPECT_NE(upload.find("access_token=TOK1"), std::string::npos);
    EXPECT_NE(upload.find("upload_opts=7"), std::string::npos);
    EXPECT_EQ(linkTo(shown->body, "不再使用网页分享"),
        std::string("openjsbridge://updateSDKWebShare?appid=") + kAppId + "&sdkWebShare=0");
    // No <img> element at all: type 2 carries no imageUrl, and nothing has been uploaded for id 7
    // yet.
    EXPECT_EQ(shown->body.find("<img"), std::string::npos) << "no picture before the upload";

    // Builds the multipart body by hand: four text fields, each wrapped in the boundary, then the
    // file part. The body ends with the boundary followed by "--".
    const std::string boundary = "cC1122iAaB0xlJc";
    const std::string image = "GIF89a-picture-bytes";
    std::string body;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>> { { "appid", kAppId },
             { "openid", "OPEN1" }, { "accesstoken", "TOK1" }, { "upload_opts", "7" } })
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"share_image\"; filename=\"OPEN1_8_image.jpg.jpg\"\r\n"
          "Content-Type: image/jpg\r\n\r\n"
        + image + "\r\n--" + boundary + "--";
    // The upload is addressed to a third host name on the same port.
    auto uploaded = kw()->Post("/cgi-bin/qconn_share/upload_share_image",
        httplib::Headers { { "Host", "kwfusion.fieldlark.test" } }, body, "multipart/form-data; boundary=" + boundary);
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->status, 200) << uploaded->body;
    const auto answer = parseJson(uploaded->body);
    EXPECT_EQ(answer["retcode"], 0);
    const std::string address = answer.value("url", "");
    // The answer's url must start with this host and path prefix; the rest is whatever name the
    // server chose.
    EXPECT_EQ(address.rfind("http://kwfusion.fieldlark.test/kwconnectopen/share_image/", 0), 0u) << address;
    // Only the path from /kwconnectopen/ on is requested, without a Host header, and the stored
    // bytes must equal those uploaded.
    auto stored = kw()->Get(address.substr(address.find("/kwconnectopen/")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, image);

    // The same upload id now makes the page show the uploaded address as its picture.
    shown = page(path, query(sdkParams("7")), "kworchard.fieldlark.test");
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->body.find("<img src=\"" + address + "\">"), std::string::npos) << shown->body;
    // The send link is followed without a Host header here.
    auto sent = kw()->Get(linkTo(shown->body, "发送"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 302);
    const auto list = shares();
    ASSERT_EQ(list.size(), 1u);
    // The stored preview is the uploaded address, not a remote imageUrl.
    EXPECT_EQ(list[0]["previewUrl"], address);
}

TEST_F(KWSharePagesTest, PagesWithoutATitleOrForAnUnknownApplicationShowAnErrorAndStoreNothing)
{
    // Each case is a full request path that must be refused. The first six target the share pages,
    // the last four target the send address directly.
    static const struct {
        const char* name;
        std::string target;
    } cases[] = {
        { "no title", "/api/check?" + query({ { "appId", kAppId } }) },
        { "empty title", "/api/check?" + query({ { "appId", kAppId }, { "title", "" } }) },
        { "unknown application", "/api/check2?" + query({ { "appId", "999" }, { "title", "t" } }) },
        { "no application", "/open/connect/widget/mobile/kwshare/index.html?" + query({ { "title", "t" } }) },
        { "broken escape", "/api/check?title=%ZZ&appId=1104862731" },
        { "oversized title", "/api/check?" + query({ { "appId", kAppId }, { "title", std::string(9000, 'x') } }) },
        { "send: unknown route",
            "/kwshare/send?"
                + query({ { "appId", kAppId }, { "title", "t" }, { "route", "x" }, { "target", "friend" } }) },
        { "send: unknown target",
            "/kwshare/send?"
                + query({ { "appId", kAppId }, { "title", "t" }, { "route", "browser" }, { "target", "x" } }) },
        { "send: no title",
            "/kwshare/send?" + query({ { "appId", kAppId }, { "route", "browser" }, { "target", "friend" } }) },
        { "send: unknown application",
            "/kwshare/send?"
                + query({ { "appId", "1" }, { "title", "t" }, { "route", "browser" }, { "target", "friend" } }) },
    };
    // Each refusal must be a 400 HTML error page declared as UTF-8, never JSON or an empty reply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = kw()->Get(c.target);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400) << reply->body;
        EXPECT_NE(reply->body.find("分享出错"), std::string::npos);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html; charset=utf-8");
    }
    // Checked after every refusal, including the four sends, so none of them may have stored
    // anything.
    EXPECT_TRUE(shares().empty());
    // A title holding markup must come back escaped; the literal tag must not appear anywhere in
    // the page.
    auto script = kw()->Get("/api/check?" + query({ { "appId", kAppId }, { "title", "<script>alert(1)</script>" } }));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->body.find("<script>"), std::string::npos) << "texts from the query are escaped";
}

TEST_F(KWSharePagesTest, TheUploadRefusesWhatItCannotStore)
{
    const std::string boundary = "b0";
    // The appid part is always present, and the image part only when image is non-empty. So
    // form(kAppId, "") is a well-formed form with no file.
    const auto form = [&](const std::string& appId, const std::string& image) {
        std::string body
            = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"appid\"\r\n\r\n" + appId + "\r\n";
        if (!image.empty())
            body += "--" + boundary
                + "\r\nContent-Disposition: form-data; name=\"share_image\"; filename=\"x.jpg\"\r\n\r\n" + image
                + "\r\n";
        return body + "--" + boundary + "--";
    };
    // Every case here expects 400. "truncated" keeps only the first 60 bytes, cutting the body
    // before its closing boundary.
    static const struct {
        const char* name;
        std::string body;
        std::string contentType;
        int status;
    } cases[] = {
        { "no image", form(kAppId, ""), "multipart/form-data; boundary=b0", 400 },
        { "unknown application", form("1", "GIF89a"), "multipart/form-data; boundary=b0", 400 },
        { "no boundary", form(kAppId, "GIF89a"), "multipart/form-data", 400 },
        { "truncated", form(kAppId, "GIF89a").substr(0, 60), "multipart/form-data; boundary=b0", 400 },
        { "not multipart", "appid=1104862731", "application/x-www-form-urlencoded", 400 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These posts send no Host header.
        auto reply = kw()->Post("/cgi-bin/qconn_share/upload_share_image", c.body, c.contentType);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << reply->body;
        const auto answer = parseJson(reply->body);
        // contains() is checked first, so a reply lacking retcode fails the expectation instead of
        // comparing a null value.
        EXPECT_TRUE(answer.contains("retcode") && answer["retcode"] != 0) << reply->body;
    }
}

} // namespace
} // namespace backend::testing
