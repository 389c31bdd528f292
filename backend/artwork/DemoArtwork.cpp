/*
 * Draws every demo picture into an ArtworkCanvas and turns each one into a named PNG, paired with
 * the list of texts drawn on it. drawDemoArtwork walks the goods, the street entries, each slot's
 * campaign materials and the fixed notice icons, in that order. Each drawing function sizes its
 * canvas with DemoGoods::pictureSize, paints shapes and a pictogram, collects the strings that
 * font.drawBlock returns, and hands the canvas to artworkFinish. A picture whose drawing yields no
 * value is left out of the result; the run carries on without it.
 */
#include "backend/artwork/DemoArtwork.h"

#include "backend/artwork/ArtworkPictogram.h"
#include "backend/demo/DemoGoods.h"
#include "backend/pages/PngWriter.h"

namespace backend {
namespace {

using Align = ArtworkFont::Align;

constexpr uint32_t kArtworkInk = 0x333333;
constexpr uint32_t kDiscountRed = 0xE4393C;

// Encodes the canvas pixels as an RGB PNG and stamps the picture's name in a text chunk under the
// keyword "Artwork". If the encoder gives no PNG, the whole picture becomes nullopt, and
// drawDemoArtwork drops it.
std::optional<ArtworkPicture> artworkFinish(const std::string& name, const ArtworkCanvas& canvas,
    std::vector<std::string> texts)
{
    auto png = PngWriter::rgb(static_cast<uint32_t>(canvas.width()), static_cast<uint32_t>(canvas.height()),
        canvas.pixels());
    if (!png)
        return std::nullopt;
    return ArtworkPicture { name, std::move(texts), PngWriter::withTextChunk(*png, "Artwork", name) };
}

// A good's picture is named "goods/<wareId>". It has a lighter tint of the good's colour as
// background, the pictogram on a white disc in the upper part, and the name in a white band over
// the bottom third.
std::optional<ArtworkPicture> drawGoodArtwork(ArtworkFont& font, const DemoGoods::Good& good)
{
    const auto size = DemoGoods::pictureSize("goods");
    const double w = size.width, h = size.height;
    ArtworkCanvas canvas(static_cast<int>(w), static_cast<int>(h), artworkLighter(good.colour, 0.85));
    canvas.fillEllipse(w / 2, h * 0.36, w * 0.25, w * 0.25, 0xFFFFFF);
    drawArtworkPictogram(canvas, good.pictogram, w / 2, h * 0.36, w * 0.36, good.colour);
    // The band starts at 0.66 of the height and the name's block at 0.67, so the text sits just
    // inside the band.
    canvas.fillRect(0, h * 0.66, w, h * 0.34, 0xFFFFFF, 0.85);
    std::vector<std::string> texts;
    texts.push_back(
        font.drawBlock(canvas, good.name, { 8, h * 0.67, w - 16, h * 0.32 }, 22, 14, 2, kArtworkInk, Align::Centre));
    // The discount badge is drawn only when DemoGoods::discountText gives non-empty text. A good
    // without a discount therefore records one text, and a discounted one records two.
    if (const std::string discount = DemoGoods::discountText(good); !discount.empty()) {
        canvas.fillRoundRect(w - 78, 8, 70, 34, 17, kDiscountRed);
        texts.push_back(font.drawBlock(canvas, discount, { w - 78, 8, 70, 34 }, 20, 14, 1, 0xFFFFFF, Align::Centre));
    }
    return artworkFinish("goods/" + good.wareId, canvas, std::move(texts));
}

std::optional<ArtworkPicture> drawStreetEntry(ArtworkFont& font, const DemoGoods::StreetEntry& entry)
{
    // Entries with parentId 0 are categories and get a wide "street" header named
    // "street/cat<id>". Any other entry gets an "icon" tile named "icon/kind<id>".
    if (entry.parentId == 0) {
        // A category's header: its colour, a large pictogram, its name and its line.
        const auto size = DemoGoods::pictureSize("street");
        const double w = size.width, h = size.height;
        ArtworkCanvas canvas(static_cast<int>(w), static_cast<int>(h), entry.colour);
        canvas.fillEllipse(130, h / 2, 90, 90, artworkLighter(entry.colour, 0.8));
        drawArtworkPictogram(canvas, entry.pictogram, 130, h / 2, 120, entry.colour);
        std::vector<std::string> texts;
        texts.push_back(font.drawBlock(canvas, entry.name, { 250, 40, w - 270, 90 }, 56, 30, 1, 0xFFFFFF, Align::Left));
        texts.push_back(font.drawBlock(canvas, entry.remark, { 250, 130, w - 270, 60 }, 30, 18, 1,
            artworkLighter(entry.colour, 0.85), Align::Left));
        return artworkFinish("street/cat" + std::to_string(entry.id), canvas, std::move(texts));
    }
    // A kind's tile: its pictogram on a disc of its colour, its name underneath.
    const auto size = DemoGoods::pictureSize("icon");
    const double w = size.width, h = size.height;
    ArtworkCanvas canvas(static_cast<int>(w), static_cast<int>(h), 0xFFFFFF);
    canvas.fillEllipse(w / 2, 34, 30, 30, artworkLighter(entry.colour, 0.75));
    drawArtworkPictogram(canvas, entry.pictogram, w / 2, 34, 44, entry.colour);
    std::vector<std::string> texts;
    texts.push_back(font.drawBlock(canvas, entry.name, { 2, 66, w - 4, 28 }, 20, 12, 1, kArtworkInk, Align::Centre));
    return artworkFinish("icon/kind" + std::to_string(entry.id), canvas, std::move(texts));
}

// A campaign's colour: one of a few warm shop colours, by slot.
uint32_t artworkCampaignColour(int64_t slotId, size_t index)
{
    static constexpr uint32_t palette[] = { 0xE4393C, 0xF08A24, 0x2E9E5B, 0x3D7CC9, 0x8E44AD, 0xD35400, 0x16A085 };
    // Slots step through the palette by their id, and a slot's materials move three places each,
    // so neighbouring materials of one slot get different colours. For example, slot 5 at index 2
    // gives (5 + 6) % 7 = 4, the fifth entry.
    return palette[static_cast<size_t>(slotId + static_cast<int64_t>(index) * 3) % std::size(palette)];
}

std::optional<ArtworkPicture> drawCampaign(ArtworkFont& font, const DemoGoods::Slot& slot, size_t index)
{
    const DemoGoods::Material& material = slot.materials[index];
    // The part of the picture name before the first '/' picks the canvas size, and "banner" also
    // picks the larger type. A name with no '/' yields no picture.
    const auto slash = material.picture.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string kind = material.picture.substr(0, slash);
    const auto size = DemoGoods::pictureSize(kind);
    const double w = size.width, h = size.height;
    const uint32_t colour = artworkCampaignColour(slot.id, index);
    ArtworkCanvas canvas(static_cast<int>(w), static_cast<int>(h), colour);
    // Light stripes and a disc with the first good's pictogram say "shop" without more text.
    for (int i = 0; i < 6; ++i)
        canvas.strokeLine({ w * 0.55 + i * 40.0, h }, { w * 0.55 + i * 40.0 + h * 0.6, 0 }, 10, 0xFFFFFF, 0.08);
    // With no goods, or when findGood returns null, the disc shows the Basket pictogram in the
    // campaign colour instead of the first good's own pictogram.
    const DemoGoods::Good* first = material.goods.empty() ? nullptr : DemoGoods::findGood(material.goods.front());
    const double disc = h * 0.34;
    canvas.fillEllipse(w - disc - 12, h / 2, disc, disc, 0xFFFFFF, 0.9);
    drawArtworkPictogram(canvas, first ? first->pictogram : DemoGoods::Pictogram::Basket, w - disc - 12, h / 2,
        disc * 1.4, first ? first->colour : colour);
    // The text column starts at x=16 and ends 12 pixels before the point `disc` left of the disc's
    // centre. For example, w=600 and h=200 give disc 68 and a 424-pixel column ending at x=440,
    // while the centre is at 520.
    const double textWidth = w - 2 * disc - 40;
    const bool banner = kind == "banner";
    std::vector<std::string> texts;
    texts.push_back(font.drawBlock(canvas, material.title, { 16, h * 0.12, textWidth, h * 0.46 }, banner ? 46 : 32, 18,
        2, 0xFFFFFF, Align::Left));
    texts.push_back(font.drawBlock(canvas, material.text, { 16, h * 0.6, textWidth, h * 0.3 }, banner ? 26 : 19, 12, 2,
        artworkLighter(colour, 0.85), Align::Left));
    return artworkFinish(material.picture, canvas, std::move(texts));
}

// One fixed notice icon: `name` becomes "icon/<name>", and `label` is the text drawn under the
// pictogram.
struct ArtworkNoticeIcon {
    const char* name;
    const char* label;
    DemoGoods::Pictogram pictogram;
    uint32_t colour;
};

// The icons the demo notices name, one look per kind of notice.
const ArtworkNoticeIcon kNoticeIcons[] = {
    { "notice1", "通知", DemoGoods::Pictogram::Phone, 0x3D7CC9 },
    { "broadcast1", "广播", DemoGoods::Pictogram::Sun, 0xF08A24 },
    { "sale1", "促销", DemoGoods::Pictogram::Basket, 0xE4393C },
    { "sale2", "促销", DemoGoods::Pictogram::Grain, 0xE4393C },
    { "news1", "资讯", DemoGoods::Pictogram::Pencil, 0x2E9E5B },
    { "news2", "资讯", DemoGoods::Pictogram::Heart, 0x2E9E5B },
};

// Fills the whole tile in the icon's colour and draws pictogram and label in white. The two sale
// icons share colour and label, so they differ only by pictogram; the same holds for the two news
// icons.
std::optional<ArtworkPicture> drawNoticeIcon(ArtworkFont& font, const ArtworkNoticeIcon& icon)
{
    const auto size = DemoGoods::pictureSize("icon");
    const double w = size.width, h = size.height;
    ArtworkCanvas canvas(static_cast<int>(w), static_cast<int>(h), icon.colour);
    drawArtworkPictogram(canvas, icon.pictogram, w / 2, 34, 44, 0xFFFFFF);
    std::vector<std::string> texts;
    texts.push_back(font.drawBlock(canvas, icon.label, { 2, 64, w - 4, 30 }, 22, 12, 1, 0xFFFFFF, Align::Centre));
    return artworkFinish(std::string("icon/") + icon.name, canvas, std::move(texts));
}

} // namespace

std::vector<ArtworkPicture> drawDemoArtwork(ArtworkFont& font)
{
    std::vector<ArtworkPicture> pictures;
    // Keeps only pictures that were drawn. A nullopt from a failed PNG or from a campaign name
    // without '/' is dropped silently, so the result can hold fewer pictures than the catalogue
    // names.
    const auto keep = [&pictures](std::optional<ArtworkPicture> picture) {
        if (picture)
            pictures.push_back(std::move(*picture));
    };
    for (const auto& good : DemoGoods::goods())
        keep(drawGoodArtwork(font, good));
    for (const auto& entry : DemoGoods::street())
        keep(drawStreetEntry(font, entry));
    // Campaigns are passed the material's index rather than the material itself, because the index
    // also picks the colour.
    for (const auto& slot : DemoGoods::slots())
        for (size_t i = 0; i < slot.materials.size(); ++i)
            keep(drawCampaign(font, slot, i));
    for (const auto& icon : kNoticeIcons)
        keep(drawNoticeIcon(font, icon));
    return pictures;
}

} // namespace backend
