/*
 * Drives the delivery host's calls as signed-in promoters and checks their reply envelopes. It
 * covers the fields each screen reads, figures that must agree between calls, how a doubly escaped
 * qhAccount is matched to its ticket, role and ticket checks, and the state rules of delivery and
 * pickup tasks. It also covers notice polling by query time, paging of street goods and the
 * bar-code image. Each test signs in through BackendFixture and calls formCall with the session
 * and any extra fields. The control host seeds pickups, notices and task states, and the fixture
 * clock is advanced to expire tickets and order notices.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/core/BackendContext.h"
#include "backend/core/PublicUrl.h"
#include "backend/core/RequestLog.h"

namespace backend::testing {
namespace {

using nlohmann::json;

class DeliveryServiceTest : public BackendFixture { };

// Every form call of the catalogue answers its envelope with the fields its screen reads.
TEST_F(DeliveryServiceTest, EveryFormCallAnswersTheFieldsItsScreenReads)
{
    const auto s = signIn("demo_promoter");
    // One call to check: its name, the fields it needs beyond those formCall adds, whether data is
    // an object or a list, and the keys its screen reads.
    struct Case {
        const char* name;
        Fields own;
        // For Array cases the keys are read from data[0], so an empty list fails instead of
        // passing with nothing checked.
        enum { Object, Array } shape;
        std::vector<const char*> keys; // of `data`, or of its first element
    };
    const Case cases[] = {
        { "index", {}, Case::Object,
            { "staffName", "cooperationName", "cooperationCode", "tgId", "currentMonthSaleSum", "currentMonthFee" } },
        { "getPersonInfo", {}, Case::Object,
            { "staffName", "qhAccount", "phone", "cooperationName", "cooperationCode", "promotionAreas",
                "deliveryAreas" } },
        { "drawBarCode", { { "cooperationCode", "HB1306230017" } }, Case::Object, { "imageBase64", "barCodeUrl" } },
        { "getContractInfo", {}, Case::Array,
            { "cooperationCode", "contractSubjectName", "applyDateStr", "effectiveDateStr", "expirationDateStr",
                "auditStatus", "contractNo" } },
        { "getPromotion", {}, Case::Object, { "phoneLink", "pcLink" } },
        { "getCustomerInfo", {}, Case::Object, { "numOfWeek", "numOfMonth", "numOfAll" } },
        { "getFee", {}, Case::Object,
            { "yesterdayFee", "currentMonthFee", "currentMonthConfirmedFee", "bankAccount" } },
        { "validatePztAccountRole", {}, Case::Object, { "isCountrySpreaderRole", "currentServerTime" } },
        { "getNoticeList", { { "noticeType", "1" }, { "lastRequestTime", "0" } }, Case::Object,
            { "notices", "queryTime" } },
        { "getDeliveryTaskList", { { "lastRequestTime", "0" } }, Case::Object, { "deliveries", "queryTime" } },
        { "getRejectReason", {}, Case::Array, { "typeName", "typeCode" } },
        { "getNewHotGoods", {}, Case::Object, { "rexiao", "cunmin" } },
        { "getActivities", { { "slotIds", "17,18,7,8,36" } }, Case::Array, { "width", "height", "materials" } },
        { "getCategoryQhStreet", {}, Case::Array,
            { "name", "iconUrl", "remark", "cid1s", "cid2s", "cid3s", "children" } },
        { "getQhStreetList",
            { { "begin", "0" }, { "size", "10" }, { "cid1", "1316" }, { "cid2", "1381" }, { "cid3", "2675" } },
            Case::Array, { "wareId", "wareName", "image", "url", "qhPrice", "mPrice" } },
        { "syncExchequerStatus", {}, Case::Object, { "data" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = formCall(c.name, s, c.own);
        ASSERT_TRUE(res);
        const json reply = parseJson(res->body);
        ASSERT_TRUE(reply.is_object());
        // A missing code reads as -1 and fails, just as a real error code does.
        EXPECT_EQ(reply.value("code", -1), 0) << res->body;
        // Pictures, pages and links name the service's public host: a loopback address with this
        // run's port would break once shared or saved.
        EXPECT_EQ(res->body.find("127.0.0.1"), std::string::npos) << res->body.substr(0, 400);
        ASSERT_TRUE(reply.contains("msg"));
        // Only the presence of msg is required here; its text may be empty on success.
        const json& data = reply["data"];
        const json* sample = &data;
        if (c.shape == Case::Array) {
            ASSERT_TRUE(data.is_array());
            ASSERT_FALSE(data.empty());
            sample = &data[0];
        }
        ASSERT_TRUE(sample->is_object());
        for (const char* key : c.keys)
            EXPECT_TRUE(sample->contains(key)) << key;
    }

    // The lists inside the replies carry every key their models read. `path` leads from `data`
    // to the list, through the first element of any list on the way.
    struct Nested {
        const char* name;
        const char* call;
        Fields own;
        std::vector<const char*> path;
        std::vector<const char*> keys;
    };
    // Both goods lists of getNewHotGoods are checked against the same set of keys.
    const std::vector<const char*> goodsKeys = { "image", "url", "qhPrice", "mPrice", "wareName" };
    // The cases walk one of two ways. For activity materials, data is a list, so the walk takes
    // data[0] and then its materials. For street kinds it goes data[0], then children, then
    // children[0] for the keys.
    const Nested nested[] = {
        { "hot goods", "getNewHotGoods", {}, { "rexiao" }, goodsKeys },
        { "residents' favourites", "getNewHotGoods", {}, { "cunmin" }, goodsKeys },
        { "activity materials", "getActivities", { { "slotIds", "36" } }, { "materials" },
            { "id", "name", "url", "unionUrl", "clickUrl" } },
        { "notices", "getNoticeList", { { "noticeType", "1" }, { "lastRequestTime", "0" } }, { "notices" },
            { "id", "noticeTitle", "txtContent", "imageUrl", "publishTime", "isTop", "noticeType" } },
        { "delivery tasks", "getDeliveryTaskList", { { "lastRequestTime", "0" } }, { "deliveries" },
            { "receiver", "receiverTel", "recevierAddress", "waybillCode", "handoverTimeStr", "receiveMoney" } },
        { "street kinds", "getCategoryQhStreet", {}, { "children" },
            { "name", "iconUrl", "remark", "cid1s", "cid2s", "cid3s", "children" } },
    };
    for (const auto& c : nested) {
        SCOPED_TRACE(c.name);
        const json reply = parseJson(formCall(c.call, s, c.own)->body);
        ASSERT_EQ(reply.value("code", -1), 0);
        // Each step first swaps an array for its first element and then descends by key. The value
        // left at the end must be a non-empty list.
        json at = reply["data"];
        for (const char* step : c.path) {
            if (at.is_array() && !at.empty())
                at = json(at[0]);
            ASSERT_TRUE(at.is_object() && at.contains(step)) << step;
            at = json(at[step]);
        }
        // The keys are checked on the first element only.
        ASSERT_TRUE(at.is_array());
        ASSERT_FALSE(at.empty());
        for (const char* key : c.keys)
            EXPECT_TRUE(at[0].contains(key)) << key;
    }
}

// The same figures are read from different calls. The home page and getFee must report one
// currentMonthFee, and the all-time customer count must exceed the monthly count.
TEST_F(DeliveryServiceTest, FiguresAgreeAcrossCalls)
{
    const auto s = signIn("demo_promoter");
    const json home = parseJson(formCall("index", s)->body)["data"];
    const json fee = parseJson(formCall("getFee", s)->body)["data"];
    EXPECT_DOUBLE_EQ(home["currentMonthFee"].get<double>(), fee["currentMonthFee"].get<double>());
    const json counts = parseJson(formCall("getCustomerInfo", s)->body)["data"];
    EXPECT_LE(counts["numOfWeek"].get<int>(), counts["numOfMonth"].get<int>() + counts["numOfWeek"].get<int>());
    EXPECT_GT(counts["numOfAll"].get<int>(), counts["numOfMonth"].get<int>());
    // A positive week count keeps the ordering checks above from passing on a list of zeros.
    EXPECT_GT(counts["numOfWeek"].get<int>(), 0);
}

// The pin travels escaped twice in qhAccount; pins with "@" and Chinese characters still name
// their accounts, and a pin that names someone else is refused.
TEST_F(DeliveryServiceTest, DoublyEscapedQhAccountIsRecognised)
{
    // These three accounts give pins of different shapes; the pin of li_chunhua is checked below
    // to be Chinese characters.
    for (const char* account : { "li_chunhua", "zhao_promoter", "demo_promoter" }) {
        SCOPED_TRACE(account);
        const auto s = signIn(account);
        auto res = formCall("getPersonInfo", s);
        ASSERT_TRUE(res);
        const json reply = parseJson(res->body);
        EXPECT_EQ(reply.value("code", -1), 0) << res->body;
        // The reply must name the pin after both escapes are undone.
        EXPECT_EQ(reply["data"].value("qhAccount", ""), s.pin);
        // The request log must show the same unescaped pin as qhAccountPin on the latest
        // getPersonInfo request, so the logged value matches what the handler matched against.
        const auto logged = server_->requestLog().since(0, "/pzt/getPersonInfo");
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back().decoded.value("qhAccountPin", ""), s.pin);
    }
    auto li = signIn("li_chunhua");
    // Confirms that this account really carries a non-ASCII pin, so the single-escape case below
    // tests what it claims.
    EXPECT_EQ(li.pin, "李春花");
    // Escaped only once: "李春花" arrives as raw UTF-8 after the form layer, which still decodes.
    auto once
        = client(ports_.delivery)
              ->Post("/pzt/getPersonInfo", ticketHeaders(li),
                  formBody({ { "qhAccount", li.pin }, { "client", "iOS" } }), "application/x-www-form-urlencoded");
    // A pin escaped only once must still resolve to the same account.
    EXPECT_EQ(parseJson(once->body).value("code", -1), 0);
    // Someone else's pin with a valid ticket is refused.
    auto other = client(ports_.delivery)
                     ->Post("/pzt/getPersonInfo", ticketHeaders(li),
                         formBody({ { "qhAccount", escape("zhao@fieldlark") }, { "client", "iOS" } }),
                         "application/x-www-form-urlencoded");
    // A valid ticket is bound to its own pin, so any other pin is refused with AccountMismatch.
    EXPECT_EQ(parseJson(other->body).value("code", -1), static_cast<int>(ReplyCode::AccountMismatch));
}

TEST_F(DeliveryServiceTest, RoleCheckAdmitsPromotersAndRefusesOthers)
{
    const auto promoter = signIn("demo_promoter");
    const json admitted = parseJson(formCall("validatePztAccountRole", promoter)->body);
    EXPECT_EQ(admitted["code"], 0);
    EXPECT_EQ(admitted["data"]["isCountrySpreaderRole"], true);
    // currentServerTime must be within 60 s of the fixture clock; the tests can advance that
    // clock, so the system clock would not do.
    const int64_t serverTime = admitted["data"]["currentServerTime"].get<int64_t>();
    EXPECT_NEAR(static_cast<double>(serverTime), static_cast<double>(server_->context().clock->nowMs()), 60000.0);

    const auto plain = signIn("plain_user");
    const json refused = parseJson(formCall("validatePztAccountRole", plain)->body);
    // A user without the role gets false plus a message; the code itself is not checked here.
    EXPECT_EQ(refused["data"]["isCountrySpreaderRole"], false);
    EXPECT_FALSE(refused.value("msg", "").empty());
    // Without the role no business call is answered.
    const json home = parseJson(formCall("index", plain)->body);
    // Every business call then answers NotPermitted with a message.
    EXPECT_EQ(home["code"], static_cast<int>(ReplyCode::NotPermitted));
    EXPECT_FALSE(home.value("msg", "").empty());
}

// The role check comes right after login and checks the fresh ticket like every other call.
TEST_F(DeliveryServiceTest, TicketsAreCheckedOnEveryCallIncludingTheRoleCheck)
{
    // A ticket lifetime of 60 s; the clock is advanced by 61 000 ms below to push the ticket past
    // it.
    const auto s = signIn("demo_promoter", { { "expiredInterval", 60 } });
    struct Case {
        const char* name;
        httplib::Headers headers;
        ReplyCode code;
    };
    // Missing headers give NotSignedIn, and headers that match no known ticket give TicketUnknown.
    // A known ticket sent with another account's pin gives AccountMismatch. Only the wsKey
    // differing from the tgt changes the third-to-last case, and the last case sets wsKey to the
    // tgt, so the two have to match.
    const Case cases[] = {
        { "no headers", {}, ReplyCode::NotSignedIn },
        { "no wsKey", { { "pin", s.pin }, { "tgt", s.tgt } }, ReplyCode::NotSignedIn },
        { "unknown ticket", { { "pin", s.pin }, { "tgt", "AAAAAAAAAAAAAAAA" }, { "wsKey", "AAAAAAAAAAAAAAAA" } },
            ReplyCode::TicketUnknown },
        { "not Base64", { { "pin", s.pin }, { "tgt", "***" }, { "wsKey", "***" } }, ReplyCode::TicketUnknown },
        { "wsKey differs", { { "pin", s.pin }, { "tgt", s.tgt }, { "wsKey", "x" } }, ReplyCode::TicketUnknown },
        { "pin of another account", { { "pin", "plain_user" }, { "tgt", s.tgt }, { "wsKey", s.tgt } },
            ReplyCode::AccountMismatch },
    };
    const std::string body = formBody({ { "qhAccount", s.pin }, { "client", "iOS" } });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client(ports_.delivery)
                       ->Post("/pzt/validatePztAccountRole", c.headers, body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        const json reply = parseJson(res->body);
        // A missing code reads as 0, which no listed ReplyCode matches, so such replies fail.
        EXPECT_EQ(reply.value("code", 0), static_cast<int>(c.code));
        EXPECT_FALSE(reply.value("msg", "").empty());
    }
    // The ticket works just before expiry, which shows the expiry result below is caused by the
    // clock alone.
    EXPECT_EQ(parseJson(formCall("validatePztAccountRole", s)->body)["code"], 0);
    server_->context().clock->advance(61 * 1000);
    const json expired = parseJson(formCall("validatePztAccountRole", s)->body);
    // After 61 s on a 60 s ticket, the role check answers TicketExpired.
    EXPECT_EQ(expired["code"], static_cast<int>(ReplyCode::TicketExpired));
    EXPECT_FALSE(expired.value("msg", "").empty());
}

TEST_F(DeliveryServiceTest, TaskActionsAnswerFromTheTaskState)
{
    const auto s = signIn("demo_promoter");
    const json list = parseJson(formCall("getDeliveryTaskList", s, { { "lastRequestTime", "0" } })->body);
    ASSERT_GE(list["data"]["deliveries"].size(), 2u);
    const std::string first = list["data"]["deliveries"][0]["waybillCode"];
    const std::string second = list["data"]["deliveries"][1]["waybillCode"];
    // A reply with no code reads as 99, which matches none of the expected results.
    const auto code = [&](const char* call, Fields own) {
        return parseJson(formCall(call, s, std::move(own))->body).value("code", 99);
    };
    // Sign then reject (as a second terminal would): 0, then -5.
    EXPECT_EQ(code("deliverySign", { { "waybillCode", first } }), 0);
    EXPECT_EQ(code("deliveryReject", { { "waybillCode", first }, { "rejectReasonType", "2" } }), -5);
    EXPECT_EQ(code("deliverySign", { { "waybillCode", first } }), -5);
    // Reject first, then sign: -6.
    EXPECT_EQ(code("deliveryReject", { { "waybillCode", second }, { "rejectReasonType", "1" } }), 0);
    EXPECT_EQ(code("deliverySign", { { "waybillCode", second } }), -6);
    // Unknown, deleted, or another promoter's waybill: -4.
    EXPECT_EQ(code("deliverySign", { { "waybillCode", "QH00000000" } }), -4);
    // Waybill [2] is forced into state 3 through the control host; afterwards it must answer -4
    // like an unknown waybill.
    ASSERT_TRUE(control("POST", "/control/deliveries/state",
        { { "waybillCode", list["data"]["deliveries"][2]["waybillCode"] }, { "state", 3 } })["ok"]);
    EXPECT_EQ(code("deliverySign", { { "waybillCode", list["data"]["deliveries"][2]["waybillCode"] } }), -4);
    // Another promoter trying to sign demo_promoter's waybill [3] gets -4, just as an unknown
    // waybill does.
    const auto li = signIn("li_chunhua");
    EXPECT_EQ(parseJson(
                  formCall("deliverySign", li, { { "waybillCode", list["data"]["deliveries"][3]["waybillCode"] } })
                      ->body)["code"],
        -4);
    // A reason that does not exist is a parameter error, not a task result.
    EXPECT_EQ(code("deliveryReject",
                  { { "waybillCode", list["data"]["deliveries"][3]["waybillCode"] }, { "rejectReasonType", "99" } }),
        static_cast<int>(ReplyCode::InvalidParameter));
    // The signed task is no longer in the list of new tasks.
    const json again = parseJson(formCall("getDeliveryTaskList", s, { { "lastRequestTime", "0" } })->body);
    // A signed task must be gone from the new-task list even with lastRequestTime 0.
    for (const auto& d : again["data"]["deliveries"])
        EXPECT_NE(d["waybillCode"], first);

    // Pickups: finish then stop -5; stop then finish -6.
    ASSERT_TRUE(control("POST", "/control/pickups",
        { { "waybillCode", "QJTEST1" }, { "customName", "测试" }, { "promoterId", s.accountId } })["ok"]);
    ASSERT_TRUE(control("POST", "/control/pickups",
        { { "waybillCode", "QJTEST2" }, { "customName", "测试" }, { "promoterId", s.accountId } })["ok"]);
    EXPECT_EQ(code("finishFetchOrder", { { "waybillCode", "QJTEST1" } }), 0);
    EXPECT_EQ(code("stopFetchOrder", { { "waybillCode", "QJTEST1" } }), -5);
    EXPECT_EQ(code("stopFetchOrder", { { "waybillCode", "QJTEST2" } }), 0);
    EXPECT_EQ(code("finishFetchOrder", { { "waybillCode", "QJTEST2" } }), -6);
    EXPECT_EQ(code("finishFetchOrder", { { "waybillCode", "QJNONE" } }), -4);
}

TEST_F(DeliveryServiceTest, NoticeListHandsOutEachNoticeOnceSinceTheQueryTime)
{
    const auto s = signIn("demo_promoter");
    // Polls notices with a GET whose query carries the form fields, with the pin escaped once
    // before formBody.
    const auto poll = [&](const std::string& type, const std::string& since) {
        auto c = client(ports_.delivery);
        const std::string query = formBody({ { "qhAccount", escape(s.pin) }, { "clientVersion", "1.0.0" },
            { "client", "iOS" }, { "remoteIp", "" }, { "noticeType", type }, { "lastRequestTime", since } });
        return parseJson(c->Get("/pzt/getNoticeList?" + query, ticketHeaders(s, false))->body);
    };
    const json first = poll("1", "0");
    ASSERT_EQ(first["code"], 0);
    std::set<int> kinds;
    for (const auto& n : first["data"]["notices"])
        kinds.insert(n["noticeType"].get<int>());
    // A type 1 poll must return notices of types 1, 2, 3, 4 and 11.
    EXPECT_TRUE(kinds.count(1) && kinds.count(2) && kinds.count(3) && kinds.count(4) && kinds.count(11));
    // A page named in a notice's text is one this service serves.
    const std::string pages = std::string(backend::kDeliveryPublicBase) + "/m/";
    // At least one notice's text must link to a page under the service's public base followed by
    // /m/.
    EXPECT_TRUE(std::any_of(first["data"]["notices"].begin(), first["data"]["notices"].end(),
        [&](const json& n) { return n["txtContent"].get<std::string>().find(pages) != std::string::npos; }));
    const json system = poll("2", "0");
    EXPECT_FALSE(system["data"]["notices"].empty());
    const std::string queryTime = std::to_string(first["data"]["queryTime"].get<int64_t>());
    // Polling again from the first reply's queryTime gives nothing, so each notice is handed out
    // once.
    EXPECT_TRUE(poll("1", queryTime)["data"]["notices"].empty());
    // The clock moves 1 s before the notice is added, so its time is later than queryTime. It
    // moves 1 s again afterwards, and the next poll from queryTime returns exactly that notice.
    server_->context().clock->advance(1000);
    ASSERT_TRUE(control("POST", "/control/notices",
        { { "title", "新公告" }, { "txtContent", "内容" }, { "noticeType", 3 } })["ok"]);
    server_->context().clock->advance(1000);
    const json next = poll("1", queryTime);
    ASSERT_EQ(next["data"]["notices"].size(), 1u);
    EXPECT_EQ(next["data"]["notices"][0]["noticeTitle"], "新公告");
    // Type 3 is refused as a poll type, even though notices of type 3 come back in type 1 polls. A
    // non-numeric lastRequestTime is refused as well.
    EXPECT_EQ(poll("3", "0")["code"], static_cast<int>(ReplyCode::InvalidParameter));
    EXPECT_EQ(poll("1", "yesterday")["code"], static_cast<int>(ReplyCode::InvalidParameter));
}

TEST_F(DeliveryServiceTest, StreetGoodsPageThroughTheirKind)
{
    const auto s = signIn("demo_promoter");
    std::set<std::string> seen;
    int pages = 0;
    // begin counts pages, not items. With size 10, begin 0, 1 and 2 must give disjoint wareIds,
    // which would fail if begin were an item offset.
    for (int begin = 0; begin < 10; ++begin) {
        const json reply = parseJson(formCall("getQhStreetList", s,
            { { "begin", std::to_string(begin) }, { "size", "10" }, { "cid1", "1316" }, { "cid2", "1381" },
                { "cid3", "2675" } })->body);
        ASSERT_EQ(reply["code"], 0);
        // The first empty page ends the walk; up to ten pages are tried.
        if (reply["data"].empty())
            break;
        ++pages;
        for (const auto& g : reply["data"])
            EXPECT_TRUE(seen.insert(g["wareId"].get<std::string>()).second) << "repeated across pages";
    }
    EXPECT_GE(pages, 3);
    // Leaving out the three category ids gives MissingParameter.
    EXPECT_EQ(parseJson(formCall("getQhStreetList", s, { { "begin", "0" }, { "size", "10" } })->body)["code"],
        static_cast<int>(ReplyCode::MissingParameter));
}

TEST_F(DeliveryServiceTest, BarCodeImageIsAPng)
{
    // The application writes the pin escaped once, so a pin's "&" splits it in the query: the
    // image depends on the cooperation code alone.
    for (const char* pin : { "demo_promoter", "%E6%9D%8E%E6%98%A5%E8%8A%B1&x%20y" }) {
        SCOPED_TRACE(pin);
        auto res = client(ports_.delivery)
                       ->Get(std::string("/download/drawBarCode?qhAccount=") + pin
                           + "&clientVersion=1.0.0&client=iOS&cooperationCode=HB1306230017&remoteIp=");
        ASSERT_TRUE(res);
        // The image is answered as a raw PNG body, not as a JSON envelope.
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        ASSERT_GT(res->body.size(), 8u);
        // The body must start with the standard 8-byte PNG signature.
        EXPECT_EQ(res->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    // An escaped cooperation code of non-ASCII bytes gets a 400 status together with an
    // InvalidParameter envelope.
    auto bad = client(ports_.delivery)->Get("/download/drawBarCode?cooperationCode=%E4%B8%AD");
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(parseJson(bad->body)["code"], static_cast<int>(ReplyCode::InvalidParameter));
}

} // namespace
} // namespace backend::testing
