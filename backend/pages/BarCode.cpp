/*
 * Draws text as a Code 128 bar code. modules encodes the text in character set B as a run of bar
 * and space modules, with start, check and stop symbols. png widens each module to pixels, adds
 * quiet zones and repeats one row for the full height before handing it to PngWriter.
 */
#include "backend/pages/BarCode.h"

#include "backend/pages/PngWriter.h"

namespace backend::BarCode {
namespace {

constexpr int kStartB = 104;
constexpr int kStop = 106;
constexpr uint32_t kModuleWidth = 2;
constexpr uint32_t kQuietModules = 10;
constexpr uint32_t kHeight = 80;

// Each digit of a symbol's widths string is a run length in modules, alternating bar and space and
// starting with a bar; widths "21" would append bar, bar, space.
void appendSymbol(std::vector<bool>& out, int value)
{
    const std::string& widths = symbolPatterns()[value];
    bool bar = true;
    for (const char w : widths) {
        out.insert(out.end(), static_cast<size_t>(w - '0'), bar);
        bar = !bar;
    }
}

} // namespace

const std::vector<std::string>& symbolPatterns()
{
    static const std::vector<std::string> patterns = { "212222", "222122", "222221", "121223", "121322", "131222",
        "122213", "122312", "132212", "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",
        "123221", "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212",
        "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311",
        "211313", "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
        "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111", "314111",
        "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
        "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242", "121142", "121241",
        "114212", "124112", "124211", "411212", "421112", "421211", "212141", "214121", "412121", "111143", "111341",
        "131141", "114113", "114311", "411113", "411311", "113141", "114131", "311141", "411131", "211412", "211214",
        "211232", "2331112" };
    return patterns;
}

std::optional<std::vector<bool>> modules(const std::string& text)
{
    if (text.empty() || text.size() > kMaxLength)
        return std::nullopt;
    std::vector<bool> out;
    appendSymbol(out, kStartB);
    // The check sum starts at the start symbol's value and adds each character's value weighted by
    // its 1-based position; for "A" (value 33) it is 104 + 33 = 137, and 137 % 103 = 34 is the
    // check symbol.
    int checksum = kStartB;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Any byte outside 32..126, including every UTF-8 byte above 127, refuses the whole text.
        if (c < 32 || c > 126)
            return std::nullopt;
        const int value = c - 32;
        appendSymbol(out, value);
        checksum += static_cast<int>(i + 1) * value;
    }
    appendSymbol(out, checksum % 103);
    appendSymbol(out, kStop);
    return out;
}

std::optional<std::string> png(const std::string& text)
{
    const auto bars = modules(text);
    if (!bars)
        return std::nullopt;
    // Every module is kModuleWidth pixels wide and each side has kQuietModules modules of white,
    // so the image is (modules + 20) * 2 pixels across.
    const uint32_t width = (static_cast<uint32_t>(bars->size()) + 2 * kQuietModules) * kModuleWidth;
    std::vector<uint8_t> row(width, 255);
    for (size_t m = 0; m < bars->size(); ++m)
        if ((*bars)[m])
            for (uint32_t x = 0; x < kModuleWidth; ++x)
                row[(kQuietModules + m) * kModuleWidth + x] = 0;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(width) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
        pixels.insert(pixels.end(), row.begin(), row.end());
    // The result can still be nothing when PngWriter refuses or fails to encode.
    return PngWriter::gray(width, kHeight, pixels);
}

} // namespace backend::BarCode
