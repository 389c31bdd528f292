#include "platform/uikit/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

namespace platform::detail {

FontEngine& FontEngine::shared()
{
    // Never destroyed: measurement may run from static destructors of other objects.
    static FontEngine* engine = new FontEngine();
    return *engine;
}

const char* FontEngine::fontFilePath() { return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"; }

FontEngine::FontEngine()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFilePath(), 0, &face) != 0)
        return;
    face_ = face;
    loaded_ = true;
    unitsPerEm_ = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    ascender_ = face->ascender;
    descender_ = face->descender;
    lineHeight_ = face->height > 0 ? face->height : face->ascender - face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version >= 2) {
        capHeight_ = os2->sCapHeight;
        xHeight_ = os2->sxHeight;
    } else {
        capHeight_ = unitsPerEm_ * 7 / 10;
        xHeight_ = unitsPerEm_ / 2;
    }
}

FontEngine::~FontEngine()
{
    if (face_)
        FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_)
        FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int FontEngine::advanceUnits(char32_t codePoint)
{
    std::lock_guard lock(mutex_);
    if (auto it = advances_.find(codePoint); it != advances_.end())
        return it->second;
    const int advance = loadAdvance(codePoint);
    advances_.emplace(codePoint, advance);
    return advance;
}

int FontEngine::loadAdvance(char32_t codePoint)
{
    if (codePoint == U'\n' || codePoint == U'\r')
        return 0;
    if (!loaded_)
        return codePoint < 0x2E80 ? unitsPerEm_ / 2 : unitsPerEm_;
    auto* face = static_cast<FT_Face>(face_);
    const FT_UInt glyph = FT_Get_Char_Index(face, codePoint);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0)
        return unitsPerEm_ / 2;
    return static_cast<int>(advance);
}

} // namespace platform::detail
