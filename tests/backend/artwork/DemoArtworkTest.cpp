/*
 * Checks the demo pictures three ways: against the demo catalogue and the generator's JSON record,
 * through ArtworkFont's text-block drawing on a blank canvas, and as served by the delivery port's
 * image route. The catalogue test reads the record once and finds each picture file in the
 * record's folder. For each picture it compares the name embedded in the PNG and the header size
 * with what DemoGoods gives for the picture's kind. The drawing test finds where non-white pixels
 * landed, to show that a block stays inside its box. The serving test compares served bodies byte
 * for byte with those same files.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/artwork/ArtworkFont.h"
#include "backend/demo/DemoGoods.h"
#include "tests/backend/artwork/ArtworkRecord.h"

#include <algorithm>
#include <filesystem>

namespace backend::testing {
namespace {

using fieldlark::test::artworkRecord;
using fieldlark::test::pngSize;
using fieldlark::test::pngText;
using fieldlark::test::readWholeFile;

// The record lies beside the drawn pictures, so its parent folder is the root that every picture
// path below is joined to.
const std::string kRecordPath = FIELDLARK_DEMO_ARTWORK_RECORD;
// The font test asserts that this load succeeds, so a machine without this font file fails the
// test rather than skipping it.
const std::string kPhoneFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A missing picture or a non-array entry gives false rather than throwing, so a malformed record
// reads as "not drawn"; otherwise the text must equal one of the array's strings exactly.
bool recordSays(const nlohmann::json& record, const std::string& picture, const std::string& text)
{
    if (!record.contains(picture) || !record[picture].is_array())
        return false;
    return std::find(record[picture].begin(), record[picture].end(), text) != record[picture].end();
}

// Every picture the demo catalogue names was drawn at build time, at its kind's size, names itself
// in its file, and the record says what it shows: a good its name and discount, a street entry its
// name, a campaign its title and its line.
TEST(DemoArtwork, EveryCataloguePictureIsDrawnWithWhatItShows)
{
    // Parsing with exceptions off (the false argument) yields a discarded value for a missing or
    // broken file, and the is_object assertion then reports it with the path.
    const nlohmann::json record = artworkRecord(kRecordPath);
    ASSERT_TRUE(record.is_object()) << kRecordPath;
    const std::string folder = std::filesystem::path(kRecordPath).parent_path();
    // The Artwork text must give back exactly the picture's name, and the header must give the
    // kind's size; a missing file reads as an empty string and fails both checks.
    const auto checkFile = [&](const std::string& name, const std::string& kind) {
        const std::string png = readWholeFile(folder + "/" + name + ".png");
        EXPECT_EQ(pngText(png), name);
        const auto size = DemoGoods::pictureSize(kind);
        EXPECT_EQ(pngSize(png), std::make_pair(size.width, size.height)) << name;
    };
    for (const auto& good : DemoGoods::goods()) {
        const std::string name = "goods/" + good.wareId;
        // On failure, dumps the record's entry for the picture (null when absent) so the message
        // shows what was drawn instead.
        EXPECT_TRUE(recordSays(record, name, good.name)) << name << " " << record.value(name, nlohmann::json()).dump();
        const std::string discount = DemoGoods::discountText(good);
        // The entry lists exactly the texts drawn: one for the name alone, or two when there is a
        // discount label, so an unexpected extra text also fails.
        EXPECT_EQ(record.value(name, nlohmann::json::array()).size(), discount.empty() ? 1u : 2u) << name;
        if (!discount.empty()) {
            EXPECT_TRUE(recordSays(record, name, discount)) << name;
        }
        checkFile(name, "goods");
    }
    for (const auto& entry : DemoGoods::street()) {
        std::string name = DemoGoods::streetPicture(entry);
        // Drops the five characters of "/img/" and the four of ".png": "/img/street/cat1.png" has
        // size 20, and substr(5, 11) gives "street/cat1".
        name = name.substr(5, name.size() - 9); // "/img/" ... ".png"
        EXPECT_TRUE(recordSays(record, name, entry.name)) << name;
        // Top-level street entries (parentId 0) are checked at the street size, and child entries
        // at the icon size.
        checkFile(name, entry.parentId == 0 ? "street" : "icon");
    }
    for (const auto& slot : DemoGoods::slots())
        for (const auto& material : slot.materials) {
            EXPECT_TRUE(recordSays(record, material.picture, material.title)) << material.picture;
            EXPECT_TRUE(recordSays(record, material.picture, material.text)) << material.picture;
            // The part of the picture path before its first slash names the kind whose size the
            // picture must have.
            checkFile(material.picture, material.picture.substr(0, material.picture.find('/')));
        }
}

TEST(DemoArtwork, DiscountsAreWrittenAsShopLabelsWriteThem)
{
    // Prices are in fen, and the label is price/market times ten, rounded up to one decimal:
    // 5990/7990 gives 7.497, shown as 7.5; 7650/10000 gives 7.65, shown as 7.7; 9996/10000 gives
    // 9.996, which rounds up to 10 and so shows nothing; 1/100000 gives 0.0001, shown as 0.1.
    const struct {
        const char* name;
        int64_t price;
        int64_t market;
        const char* text;
    } cases[] = {
        { "a quarter off, rounded up to a tenth", 5990, 7990, "7.5折" },
        { "any hundredth rounds the tenth up", 7650, 10000, "7.7折" },
        { "a whole tenth has no decimal", 7000, 10000, "7折" },
        { "the market price is no discount", 2990, 2990, "" },
        { "above the market price is no discount", 3000, 2990, "" },
        { "a price that rounds up to the market price is no discount", 9996, 10000, "" },
        { "a tiny price is still one tenth of a tenth", 1, 100000, "0.1折" },
        { "no market price", 100, 0, "" },
    };
    for (const auto& c : cases) {
        // Only the two prices are set on an otherwise default Good, so the label must depend on
        // nothing else.
        DemoGoods::Good good;
        good.priceFen = c.price;
        good.marketFen = c.market;
        EXPECT_EQ(DemoGoods::discountText(good), c.text) << c.name;
    }
}

// Where the ink of a drawn block lies: the rows and columns that differ from the background.
struct Ink {
    // The box starts inverted, so the first ink pixel sets all four edges; a right edge still at
    // -1 means no pixel differed from the background.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Any pixel other than pure white, the fill the test canvases use, counts as ink, so antialiased
// edge pixels widen the box too.
Ink inkOf(const ArtworkCanvas& canvas)
{
    Ink ink;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixelAt(x, y) != 0xFFFFFF) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(DemoArtwork, TextBlocksWrapShrinkAndRecordWhatTheyDrew)
{
    auto font = ArtworkFont::load(kPhoneFont);
    ASSERT_TRUE(font) << kPhoneFont;
    const struct {
        const char* name;
        std::string text;
        double width;
        int maxLines;
        std::string drawn;
    } cases[] = {
        { "fits on one line", "小米", 180, 2, "小米" },
        { "wraps at the blank into two lines", "金龙鱼 优质东北大米 10kg", 184, 2, "金龙鱼 优质东北大米 10kg" },
        { "wraps between Chinese characters", "复合肥四十五含量农用五十公斤装", 184, 2,
            "复合肥四十五含量农用五十公斤装" },
        { "too long even at the smallest size: the lines that fit", std::string(60, 'W'), 100, 1, "WWWWWWWW" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArtworkCanvas canvas(200, 100, 0xFFFFFF);
        // The block is at x 8, y 10, with the case's width and a height of 80, inside a 200 by 100
        // canvas; the ink box must stay within it.
        const ArtworkFont::Block block { 8, 10, c.width, 80 };
        const std::string drawn
            = font->drawBlock(canvas, c.text, block, 22, 12, c.maxLines, 0x000000, ArtworkFont::Align::Left);
        // Only the cases of repeated W are truncated: for them the test checks that a strict
        // prefix was drawn, since how many letters fit depends on the font's widths.
        if (c.drawn.find('W') == std::string::npos) {
            EXPECT_EQ(drawn, c.drawn);
        } else {
            EXPECT_TRUE(c.text.starts_with(drawn)) << drawn;
            EXPECT_LT(drawn.size(), c.text.size());
        }
        const Ink ink = inkOf(canvas);
        ASSERT_GE(ink.right, 0) << "something was drawn";
        EXPECT_GE(ink.left, block.x);
        EXPECT_LE(ink.right, block.x + block.width);
        EXPECT_GE(ink.top, block.y);
        EXPECT_LE(ink.bottom, block.y + block.height);
    }
}

class DemoPicturesServedTest : public BackendFixture { };

// The back-end serves the drawn picture as it was drawn; an address the demo data does not name
// still gets a picture of its kind's size.
TEST_F(DemoPicturesServedTest, TheDrawnPicturesAreServedAndOtherNamesGetAPlaceholder)
{
    const std::string folder = std::filesystem::path(kRecordPath).parent_path();
    // The names cover the goods, icon, tile, banner and street kinds, and each body must match the
    // file drawn at build time.
    for (const std::string name : { "goods/1100201", "icon/kind2", "tile/act17", "banner/b36a", "street/cat1" }) {
        auto res = client(ports_.delivery)->Get("/img/" + name + ".png");
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        EXPECT_EQ(res->body, readWholeFile(folder + "/" + name + ".png")) << name;
    }
    auto other = client(ports_.delivery)->Get("/img/tile/nothing-here.png");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    // The placeholder for an unknown tile is expected at 310 by 176 and carries no Artwork text,
    // which tells it apart from the drawn pictures.
    EXPECT_EQ(pngSize(other->body), std::make_pair(310u, 176u));
    EXPECT_EQ(pngText(other->body), std::nullopt);
}

} // namespace
} // namespace backend::testing
