#include "platform/uikit/UIFont.h"

#include "platform/uikit/FontEngine.h"

#include <cmath>

namespace platform {

namespace {
CGFloat sanitizedSize(CGFloat size) { return std::isfinite(size) && size > 0 ? size : 0; }
} // namespace

UIFont::UIFont(std::string fontName, CGFloat pointSize, bool bold)
    : fontName_(std::move(fontName))
    , pointSize_(sanitizedSize(pointSize))
    , bold_(bold)
{
}

UIFont UIFont::systemFontOfSize(CGFloat fontSize) { return UIFont(".SystemFont", fontSize, false); }

UIFont UIFont::boldSystemFontOfSize(CGFloat fontSize) { return UIFont(".SystemFont-Bold", fontSize, true); }

UIFont UIFont::fontWithName(const std::string& fontName, CGFloat fontSize)
{
    return UIFont(fontName, fontSize, fontName.find("Bold") != std::string::npos);
}

UIFont UIFont::fontWithSize(CGFloat fontSize) const { return UIFont(fontName_, fontSize, bold_); }

std::string UIFont::familyName() const { return "WenQuanYi Micro Hei"; }

CGFloat UIFont::scale() const { return pointSize_ / detail::FontEngine::shared().unitsPerEm(); }

CGFloat UIFont::ascender() const { return detail::FontEngine::shared().ascenderUnits() * scale(); }

CGFloat UIFont::descender() const { return detail::FontEngine::shared().descenderUnits() * scale(); }

CGFloat UIFont::lineHeight() const { return detail::FontEngine::shared().lineHeightUnits() * scale(); }

CGFloat UIFont::leading() const
{
    auto& engine = detail::FontEngine::shared();
    const int gap = engine.lineHeightUnits() - (engine.ascenderUnits() - engine.descenderUnits());
    return gap > 0 ? gap * scale() : 0;
}

CGFloat UIFont::capHeight() const { return detail::FontEngine::shared().capHeightUnits() * scale(); }

CGFloat UIFont::xHeight() const { return detail::FontEngine::shared().xHeightUnits() * scale(); }

CGFloat UIFont::advanceForCodePoint(char32_t codePoint) const
{
    return detail::FontEngine::shared().advanceUnits(codePoint) * scale();
}

} // namespace platform
