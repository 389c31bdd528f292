// The head-image editor's arithmetic, apart from its screen: the nick's shortening, the display
// size, the reduction of a large image, and the crop and redraw of pictures.

#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"

namespace {

using platform::CGSizeMake;

// Fills an opaque black picture and sets one red pixel at a quarter of each side. For 400 × 200
// that pixel is at (100, 50), which the crop test below looks for.
std::shared_ptr<const platform::UIImage> markedPicture(long width, long height)
{
    platform::Bitmap bitmap(width, height, { 0, 0, 0, 255 });
    // A marker pixel in each quarter tells a crop's place.
    bitmap.setPixel(width / 4, height / 4, { 255, 0, 0, 255 });
    return platform::UIImage::imageWithBitmap(std::move(bitmap));
}

// Joins `times` copies of `piece`. A count of zero or less gives the empty string.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The limit is 24 width units. ASCII and Latin-1 letters cost one unit and "王" costs two. Over the
// limit, at most 23 units are kept before the dots: 13 wide characters are 26 units and keep 11
// (22 units). With 20 ASCII letters, the emoji's first half reaches 22 units but its second half
// would reach 24, so the whole emoji goes.
TEST(SetHeadImageViewControllerTest, TheNickIsShortenedByWidthUnitsAndNeverSplitsACharacter)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // two UTF-16 units, each costing 2
    static const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        { "24 ASCII characters stay whole", repeated("a", 24), repeated("a", 24) },
        { "25 become 23 and the dots", repeated("a", 25), repeated("a", 23) + "…" },
        { "30 become 23 and the dots", repeated("a", 30), repeated("a", 23) + "…" },
        { "12 wide characters fit", repeated("王", 12), repeated("王", 12) },
        { "13 wide characters become 11", repeated("王", 13), repeated("王", 11) + "…" },
        { "Latin-1 letters cost one", repeated("é", 25), repeated("é", 23) + "…" },
        { "an emoji cut after its first half is dropped whole", repeated("a", 20) + emoji + "b",
            repeated("a", 20) + "…" },
        { "an emoji that fits stays whole", repeated("a", 19) + emoji + "bc", repeated("a", 19) + emoji + "…" },
        { "an emoji whose second half does not fit goes", repeated("a", 21) + emoji, repeated("a", 21) + "…" },
        { "the empty text", "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shortened = SetHeadImageViewController::stringByTCOSDKTruncateWithDotAtLimit(24, c.text);
        EXPECT_EQ(shortened, c.expected);
        // A character cut in half would leave these bytes in the output, so none may appear.
        EXPECT_EQ(shortened.find("\xEF\xBF\xBD"), std::string::npos) << "no broken character";
    }
}

// The shorter side becomes 320 and the longer side is scaled by the same factor. For 640 × 480 the
// factor is 320 / 480, so the width is about 426.67. A 200 × 200 image is scaled up to 320. A null
// image gives a zero size.
TEST(SetHeadImageViewControllerTest, TheDisplaySizePutsTheShorterSideAt320)
{
    static const struct {
        const char* name;
        long width;
        long height;
        double displayWidth;
        double displayHeight;
    } cases[] = {
        { "wider than high", 640, 480, 640.0 * 320 / 480, 320 },
        { "higher than wide", 480, 640, 320, 640.0 * 320 / 480 },
        { "square and small", 200, 200, 320, 320 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = SetHeadImageViewController::ajustDisplaySize(markedPicture(c.width, c.height));
        EXPECT_NEAR(size.width, c.displayWidth, 1e-9);
        EXPECT_NEAR(size.height, c.displayHeight, 1e-9);
    }
    EXPECT_EQ(SetHeadImageViewController::ajustDisplaySize(nullptr), CGSizeMake(0, 0));
}

TEST(SetHeadImageViewControllerTest, ALargeImageIsReducedToALongerSideOf2048)
{
    // The main run loop is reset here and again at the end, so that queued work does not carry
    // across tests.
    platform::RunLoop::main().resetForTesting();
    static const struct {
        const char* name;
        long width;
        long height;
        platform::CGSize expected;
    } cases[] = {
        { "4000 × 3000", 4000, 3000, CGSizeMake(2048, 1536) },
        { "3000 × 4000", 3000, 4000, CGSizeMake(1536, 2048) },
        { "2048 × 2048 is at the limit", 2048, 2048, CGSizeMake(2048, 2048) },
    };
    // For 4000 × 3000 the factor is 2048 / 4000 = 0.512, which gives 2048 × 1536. A 2048 square is
    // already at the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = SetHeadImageViewController::create();
        const auto original = markedPicture(c.width, c.height);
        editor->setImage(original);
        ASSERT_TRUE(editor->image());
        EXPECT_EQ(editor->image()->size(), c.expected);
        // Object identity is checked only when the size is unchanged, because a reduced image is a
        // new object.
        if (c.expected == original->size())
            EXPECT_EQ(editor->image(), original) << "an image within the limit is kept as it is";
    }
    platform::RunLoop::main().resetForTesting();
}

// On a 400 × 200 image, the rectangle 10.5..30.5 widens to whole pixels 10..31, which is 21. The
// rectangle at (380, 180) is clipped to 380..400 × 180..200, which is 20 × 20.
TEST(SetHeadImageViewControllerTest, ACropTakesWholePixelsInsideTheImageAndARedrawTakesTheSize)
{
    const auto image = markedPicture(400, 200);
    static const struct {
        const char* name;
        platform::CGRect rect;
        platform::CGSize expected;
    } cases[] = {
        { "inside", platform::CGRectMake(10, 10, 50, 40), CGSizeMake(50, 40) },
        { "fractions round outwards", platform::CGRectMake(10.5, 10.5, 20, 20), CGSizeMake(21, 21) },
        { "partly outside keeps the inside", platform::CGRectMake(380, 180, 50, 50), CGSizeMake(20, 20) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto part = SetHeadImageViewController::getSubImage(image, c.rect);
        ASSERT_TRUE(part);
        EXPECT_EQ(part->size(), c.expected);
    }
    // A rectangle wholly outside the image, an infinite width and a null image each give no image.
    EXPECT_FALSE(SetHeadImageViewController::getSubImage(image, platform::CGRectMake(500, 500, 10, 10)))
        << "nothing inside";
    EXPECT_FALSE(SetHeadImageViewController::getSubImage(image,
        platform::CGRectMake(0, 0, std::numeric_limits<double>::infinity(), 10)));
    EXPECT_FALSE(SetHeadImageViewController::getSubImage(nullptr, platform::CGRectMake(0, 0, 10, 10)));

    // The marker at (100, 50) lands at the crop's origin.
    const auto marked = SetHeadImageViewController::getSubImage(image, platform::CGRectMake(100, 50, 10, 10));
    ASSERT_TRUE(marked);
    const auto pixels = platform::UIImageBitmap(marked);
    ASSERT_TRUE(pixels);
    // The marker is at (400 / 4, 200 / 4), so a crop starting there has it at pixel (0, 0).
    EXPECT_EQ(pixels->pixelAt(0, 0), (platform::Rgba { 255, 0, 0, 255 }));

    // The redraw takes the asked size even though the 2:1 source does not match it.
    const auto redrawn = SetHeadImageViewController::imageWithImage(image, CGSizeMake(640, 640));
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(redrawn->size(), CGSizeMake(640, 640));
    // A pixel width equal to the point width shows that the redraw is at scale one.
    EXPECT_EQ(redrawn->pixelWidth(), 640);
}

} // namespace
