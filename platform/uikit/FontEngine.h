#pragma once

// The one typeface of the simulated phone: WenQuanYi Micro Hei (face 0 of wqy-microhei.ttc), which
// covers Latin and CJK text. The simulator's page draws with the same file, so a width measured here
// is the width a person sees. Every metric is kept in font units and scaled by the caller, so a
// measurement depends only on the text and the point size, never on hinting or on what was measured
// before. Bold text uses the same face and the same advances (the page synthesises bold without
// widening glyphs).
//
// Process-wide, created on first use; safe to call from any thread (glyph advances are cached under
// a lock). When the font file is missing, fixed fallback metrics keep layout deterministic.

#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::detail {

class FontEngine {
public:
    static FontEngine& shared();
    static const char* fontFilePath();

    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    bool isFontLoaded() const { return loaded_; }
    int unitsPerEm() const { return unitsPerEm_; }
    int ascenderUnits() const { return ascender_; }
    // Negative: below the baseline.
    int descenderUnits() const { return descender_; }
    // Distance between baselines of consecutive lines, including the face's line gap.
    int lineHeightUnits() const { return lineHeight_; }
    int capHeightUnits() const { return capHeight_; }
    int xHeightUnits() const { return xHeight_; }
    // Horizontal advance of a code point in font units; a code point the face lacks takes the
    // advance of the face's missing-glyph box.
    int advanceUnits(char32_t codePoint);

private:
    FontEngine();
    ~FontEngine();
    int loadAdvance(char32_t codePoint);

    bool loaded_ = false;
    int unitsPerEm_ = 1000;
    int ascender_ = 800;
    int descender_ = -200;
    int lineHeight_ = 1000;
    int capHeight_ = 700;
    int xHeight_ = 500;
    void* library_ = nullptr;
    void* face_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<char32_t, int> advances_;
};

} // namespace platform::detail
