/*
 * Wraps FreeType behind untyped pointers, so the header needs no FreeType include. Text is turned
 * into code points for glyph lookup. `measure` sums glyph advances, `draw` blends grey glyph
 * bitmaps onto the canvas, `wrap` fills lines greedily by measuring, and `drawBlock` shrinks the
 * size until the wrapped text fits, then centres the lines. Each measure or draw sets the face's
 * pixel size itself, so no call depends on the size left by an earlier one.
 */
#include "backend/artwork/ArtworkFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace backend {
namespace {

FT_Face artworkFace(void* face) { return static_cast<FT_Face>(face); }

// The byte length of the UTF-8 character starting at `at` (1 for a stray byte).
size_t artworkCharacterLength(const std::string& text, size_t at)
{
    // Judges the length by the lead byte alone and does not check continuation bytes. It is capped
    // at the bytes left, so a sequence cut off at the end never reaches past the string.
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - at);
}

} // namespace

std::u32string artworkCodePoints(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1 to 4. A continuation
        // byte, or a lead of 0xF8 or above, gives 0 and becomes U+FFFD.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For
        // C3 A9, (0x03 << 6) | 0x29 gives 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        out += valid ? c : U'\uFFFD';
        // After a bad continuation byte only one byte is skipped, so the next byte is read again
        // as a possible lead.
        i += valid ? length : 1;
    }
    return out;
}

// If opening the face fails, the returned null drops `font`, and its destructor frees the library
// already set.
std::unique_ptr<ArtworkFont> ArtworkFont::load(const std::string& path)
{
    std::unique_ptr<ArtworkFont> font(new ArtworkFont());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    font->library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return nullptr;
    font->face_ = face;
    return font;
}

// The face is released before the library that made it.
ArtworkFont::~ArtworkFont()
{
    if (face_)
        FT_Done_Face(artworkFace(face_));
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Advances are 26.6 fixed point, so 640 means 10 px. Characters that fail to load add nothing, and
// no kerning is applied.
double ArtworkFont::measure(const std::string& text, int pixelSize)
{
    FT_Face face = artworkFace(face_);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    double width = 0;
    for (const char32_t c : artworkCodePoints(text))
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            width += face->glyph->advance.x / 64.0;
    return width;
}

void ArtworkFont::draw(ArtworkCanvas& canvas, const std::string& text, double x, double baseline, int pixelSize,
    uint32_t colour)
{
    FT_Face face = artworkFace(face_);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    double pen = x;
    for (const char32_t c : artworkCodePoints(text)) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // Bitmaps are placed from the rounded pen and baseline; y grows downwards, so the top is
        // baseline − bitmap_top. Only 8-bit grey bitmaps are drawn, but every loaded glyph moves
        // the pen.
        const int left = static_cast<int>(std::lround(pen)) + glyph->bitmap_left;
        const int top = static_cast<int>(std::lround(baseline)) - glyph->bitmap_top;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned column = 0; column < bitmap.width; ++column) {
                    const uint8_t value = bitmap.buffer[row * bitmap.pitch + column];
                    canvas.blend(left + static_cast<int>(column), top + static_cast<int>(row), colour, value / 255.0);
                }
        pen += glyph->advance.x / 64.0;
    }
}

// Adds one character at a time while the measured line stays within `width`, measuring the whole
// line each time. A line's first character is always taken, so a character wider than `width` gets
// a line of its own.
std::vector<std::string> ArtworkFont::wrap(const std::string& text, double width, int pixelSize)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < text.size();) {
        const size_t length = artworkCharacterLength(text, at);
        const std::string character = text.substr(at, length);
        at += length;
        if (line.empty() || measure(line + character, pixelSize) <= width) {
            line += character;
            continue;
        }
        // Break at the last blank of the line when there is one, otherwise between characters.
        const size_t blank = line.rfind(' ');
        // A blank at position 0 would leave an empty line, so that case breaks between characters.
        // The blank at the break is dropped, and a blank never starts the next line.
        if (blank != std::string::npos && blank > 0) {
            lines.push_back(line.substr(0, blank));
            line = line.substr(blank + 1) + character;
        } else {
            lines.push_back(line);
            line = character == " " ? std::string() : character;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string ArtworkFont::drawBlock(ArtworkCanvas& canvas, const std::string& text, const Block& block, int pixelSize,
    int minPixelSize, int maxLines, uint32_t colour, Align align)
{
    FT_Face face = artworkFace(face_);
    int size = std::max(pixelSize, 1);
    std::vector<std::string> lines = wrap(text, block.width, size);
    // The line height is 1.25 × size, rounded up: 16 px gives 20. The text fits when it has no
    // more than `maxLines` lines and their total height stays within the block.
    const auto tooBig = [&](int at) {
        const double lineHeight = std::ceil(at * 1.25);
        return static_cast<int>(lines.size()) > maxLines
            || lineHeight * static_cast<double>(lines.size()) > block.height;
    };
    // Rewraps at each size one pixel smaller and stops at `minPixelSize` even if the text still
    // does not fit.
    while (tooBig(size) && size > minPixelSize) {
        --size;
        lines = wrap(text, block.width, size);
    }
    const double lineHeight = std::ceil(size * 1.25);
    // The lines that fit are min(maxLines, height / lineHeight), truncated, with at least one. A
    // 50 px block at size 16 has 20 px lines, giving 2.5 and so 2 lines.
    const auto fitting = static_cast<size_t>(std::max(1.0, std::min<double>(maxLines, block.height / lineHeight)));
    const bool whole = lines.size() <= fitting;
    if (!whole)
        lines.resize(fitting);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // The face metrics are 26.6 values, and the descender is negative, so it is negated to a
    // depth.
    const double ascender = face->size->metrics.ascender / 64.0;
    const double descender = -face->size->metrics.descender / 64.0;
    const double total = lineHeight * static_cast<double>(lines.size());
    double top = block.y + (block.height - total) / 2;
    std::string drawn;
    for (const auto& line : lines) {
        const double lineWidth = measure(line, size);
        const double x = align == Align::Centre ? block.x + (block.width - lineWidth) / 2 : block.x;
        // Centres the ascender-to-descender span within each line's height; the whole stack of
        // lines was already centred in the block.
        const double baseline = top + (lineHeight - ascender - descender) / 2 + ascender;
        draw(canvas, line, x, baseline, size, colour);
        // The lines are joined with no separator, so the blanks dropped at breaks are not in
        // `drawn`.
        drawn += line;
        top += lineHeight;
    }
    // Whole text drawn: the breaks fell at blanks or between characters, so the text is the record.
    return whole ? text : drawn;
}

} // namespace backend
