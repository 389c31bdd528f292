// The control API's device requests: photos added to the album, the camera's permission and
// presence, and malformed requests refused without a change.

#include "tests/sim/SimulatorFixture.h"

#include "Common/CFunction.h"
#include "platform/device/Bitmap.h"
#include "platform/device/JPEGImageCodec.h"

namespace sim::testing {
namespace {

using nlohmann::json;

using SimulatorDeviceTest = SimulatorFixture;

// Each test gets a fresh device directory, so the album starts empty and the counts run 1, 2.
TEST_F(SimulatorDeviceTest, PhotosAreAddedFromBytesOrGenerated)
{
    const auto generated = post("/api/photos", { { "generate", { { "width", 64 }, { "height", 48 } } } });
    ASSERT_EQ(generated.status, 200) << generated.body;
    EXPECT_EQ(generated.json["count"], 1);
    EXPECT_TRUE(generated.json["photo"].is_string());

    // A small real JPEG, sent as base64 because the JSON body carries only text.
    const auto jpeg = platform::JPEGImageCodec::encode(platform::Bitmap(20, 10, { 200, 30, 30, 255 }), 0.8);
    ASSERT_TRUE(jpeg.hasValue());
    const auto uploaded = post("/api/photos", { { "image", CFunction::base64EncodedStringFrom(jpeg.value()) } });
    ASSERT_EQ(uploaded.status, 200) << uploaded.body;
    EXPECT_EQ(uploaded.json["count"], 2);
    // Each added photo gets its own identifier.
    EXPECT_NE(uploaded.json["photo"], generated.json["photo"]);

    // Each body is wrong in a different way: neither key, text that is not base64, base64 that is
    // no picture, a number for the image, a zero width, an oversized width, and a generate value
    // that is not an object.
    const json refused[] = {
        json::object(),
        { { "image", "not base64 ***" } },
        { { "image", CFunction::base64EncodedStringFrom("plain text, no picture") } },
        { { "image", 12 } },
        { { "generate", { { "width", 0 }, { "height", 10 } } } },
        { { "generate", { { "width", 100000 }, { "height", 10 } } } },
        { { "generate", "big" } },
    };
    for (const auto& body : refused) {
        SCOPED_TRACE(body.dump());
        const auto reply = post("/api/photos", body);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.json["ok"], false);
        EXPECT_TRUE(reply.json["error"].is_string());
    }
    // The count is still 2 after all seven refusals, so a refused request adds no photo.
    EXPECT_EQ(call("GET", "/api/device").json["photos"], 2) << "a refused request adds nothing";
}

// A fresh device starts with the camera present and authorized.
TEST_F(SimulatorDeviceTest, TheCameraFactsAreSetTogetherOrNotAtAll)
{
    const auto start = call("GET", "/api/device");
    ASSERT_EQ(start.status, 200);
    EXPECT_EQ(start.json["cameraAuthorization"], "authorized");
    EXPECT_EQ(start.json["cameraAvailable"], true);

    // Each of the four states is accepted and echoed back; the loop ends on authorized, so the
    // next request changes both fields.
    for (const char* status : { "notDetermined", "restricted", "denied", "authorized" }) {
        SCOPED_TRACE(status);
        const auto reply = post("/api/device", { { "cameraAuthorization", status } });
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json["cameraAuthorization"], status);
    }
    // Both fields in one request are applied together and echoed together.
    const auto off = post("/api/device", { { "cameraAvailable", false }, { "cameraAuthorization", "denied" } });
    ASSERT_EQ(off.status, 200);
    EXPECT_EQ(off.json["cameraAvailable"], false);
    EXPECT_EQ(off.json["cameraAuthorization"], "denied");

    // The last body has a valid cameraAvailable beside an invalid authorization; it must be
    // refused whole.
    const json refused[] = {
        json::object(),
        { { "cameraAuthorization", "maybe" } },
        { { "cameraAvailable", "yes" } },
        { { "cameraAvailable", true }, { "cameraAuthorization", 3 } },
    };
    for (const auto& body : refused) {
        SCOPED_TRACE(body.dump());
        EXPECT_EQ(post("/api/device", body).status, 400);
    }
    const auto after = call("GET", "/api/device");
    // Still false and denied, so the valid half of the mixed request was not applied.
    EXPECT_EQ(after.json["cameraAvailable"], false) << "a refused request changes nothing";
    EXPECT_EQ(after.json["cameraAuthorization"], "denied");
    // A body that is not JSON at all is also refused.
    EXPECT_EQ(call("POST", "/api/device", "not json").status, 400);
}

} // namespace
} // namespace sim::testing
