#include "tests/backend/BackendFixture.h"

namespace backend::testing {
namespace {

using nlohmann::json;

class DecodedFormTest : public BackendFixture {
protected:
    // The request log's entry of the last call to `path`.
    json lastLogged(const std::string& path) const
    {
        const json entries = control("GET", "/control/requests?path=" + path)["entries"];
        return entries.empty() ? json() : entries.back();
    }
};

// Every route that reads a form answers a text that is not one before anything else, with the
// same reply: the query forms of single downloads and acknowledgements a bare 400, the service
// calls a 400 that names the fault and leaves it in the request log. A good form's fields are in
// the log whatever the route answers next.
TEST_F(DecodedFormTest, EveryRouteRefusesABrokenFormAlikeAndLogsAGoodOne)
{
    const std::string plain = R"({"code":1003,"data":null,"msg":"请求格式错误"})";
    const std::string detailed = R"({"code":1003,"data":null,"msg":"请求格式错误：malformed percent escape"})";
    const char* form = "application/x-www-form-urlencoded";
    const struct {
        const char* name;
        uint16_t port;
        std::string path;
        bool post;
        std::string expectedBody;
        std::string expectedNote;
    } cases[] = {
        { "push acknowledgement", ports_.delivery, "/message/reply", false, plain, "" },
        { "update check", ports_.update, "/download/updateClient", false, plain, "" },
        { "bar code download", ports_.delivery, "/download/drawBarCode", false, plain, "" },
        { "feedback", ports_.fieldTools, "/feedback/submit", true, detailed, "form: malformed percent escape" },
        { "gateway", ports_.gateway, "/mvc/rpxHttpGWP", true, detailed, "form: malformed percent escape" },
        { "delivery call", ports_.delivery, "/pzt/index", true, detailed, "form: malformed percent escape" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto send = [&](const std::string& text) {
            return c.post ? client(c.port)->Post(c.path, text, form) : client(c.port)->Get(c.path + "?" + text);
        };
        const auto broken = send("probe=1&x=%4");
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->status, 400);
        EXPECT_EQ(broken->body, c.expectedBody);
        const json refused = lastLogged(c.path);
        ASSERT_TRUE(refused.is_object());
        EXPECT_EQ(refused["note"], c.expectedNote);
        EXPECT_EQ(refused["decoded"], json::object());

        ASSERT_TRUE(send("probe=%E4%B8%AD%201&empty="));
        const json logged = lastLogged(c.path);
        ASSERT_TRUE(logged.is_object());
        EXPECT_EQ(logged["decoded"].value("probe", ""), "中 1");
        EXPECT_EQ(logged["decoded"].value("empty", "absent"), "");
    }
}

} // namespace
} // namespace backend::testing
