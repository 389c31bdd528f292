#pragma once

// The typeface the demo pictures write with: the phone's own font file (the one its screens and
// the simulator's page use), read through FreeType. Text is UTF-8; a character the face lacks
// draws as the face's missing-glyph box. One font per generator run, on one thread.

#include "backend/artwork/ArtworkCanvas.h"

#include <memory>
#include <string>
#include <vector>

namespace backend {

class ArtworkFont {
public:
    // Null when the file cannot be read as a font.
    static std::unique_ptr<ArtworkFont> load(const std::string& path);
    ~ArtworkFont();
    ArtworkFont(const ArtworkFont&) = delete;
    ArtworkFont& operator=(const ArtworkFont&) = delete;

    // Width in pixels of `text` at `pixelSize`.
    double measure(const std::string& text, int pixelSize);
    // Draws `text` with its baseline's left end at (x, baseline).
    void draw(ArtworkCanvas& canvas, const std::string& text, double x, double baseline, int pixelSize,
        uint32_t colour);

    enum class Align { Left, Centre };
    struct Block {
        double x;
        double y;
        double width;
        double height;
    };
    // Lays `text` out in `block`: wrapped at blanks or between characters into at most `maxLines`
    // lines, starting at `pixelSize` and shrinking down to `minPixelSize` until it fits whole; at
    // the smallest size, lines past the last are dropped. Lines are centred vertically in the
    // block. Answers the text as drawn (the lines joined), which the picture's record keeps.
    std::string drawBlock(ArtworkCanvas& canvas, const std::string& text, const Block& block, int pixelSize,
        int minPixelSize, int maxLines, uint32_t colour, Align align);

private:
    ArtworkFont() = default;
    std::vector<std::string> wrap(const std::string& text, double width, int pixelSize);

    void* library_ = nullptr;
    void* face_ = nullptr;
};

// The text's code points; bytes that are not UTF-8 become U+FFFD.
std::u32string artworkCodePoints(const std::string& text);

} // namespace backend
