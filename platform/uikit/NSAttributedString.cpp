#include "platform/uikit/NSAttributedString.h"

#include "platform/uikit/CodePoints.h"
#include "platform/uikit/NSStringDrawing.h"

#include <algorithm>

namespace platform {

void NSTextAttributes::merge(const NSTextAttributes& other)
{
    if (other.font)
        font = other.font;
    if (other.foregroundColor)
        foregroundColor = other.foregroundColor;
    if (other.paragraphStyle)
        paragraphStyle = other.paragraphStyle;
}

NSAttributedString::NSAttributedString(const std::string& string, const NSTextAttributes& attributes)
    : codePoints_(detail::codePointsOfUtf8(string))
    , attributes_(codePoints_.size(), attributes)
{
}

std::string NSAttributedString::string() const { return detail::utf8OfCodePoints(codePoints_); }

unsigned long NSAttributedString::length() const { return detail::utf16LengthOfCodePoints(codePoints_); }

std::vector<NSAttributedString::Run> NSAttributedString::runs() const
{
    std::vector<Run> runs;
    std::size_t unit = 0;
    for (std::size_t i = 0; i < codePoints_.size(); ++i) {
        const std::size_t width = codePoints_[i] >= 0x10000 ? 2 : 1;
        if (!runs.empty() && runs.back().attributes == attributes_[i])
            runs.back().range.length += width;
        else
            runs.push_back({ NSMakeRange(unit, width), attributes_[i] });
        unit += width;
    }
    return runs;
}

NSTextAttributes NSAttributedString::attributesAtIndex(unsigned long index) const
{
    const std::size_t i = detail::codePointIndexAtUtf16Offset(codePoints_, index);
    return i < attributes_.size() ? attributes_[i] : NSTextAttributes {};
}

CGRect NSAttributedString::boundingRectWithSize(CGSize size, unsigned options) const
{
    return NSStringDrawing::boundingRectWithSize(*this, size, options);
}

std::pair<std::size_t, std::size_t> NSAttributedString::codePointSpan(NSRange range) const
{
    const std::size_t first = detail::codePointIndexAtUtf16Offset(codePoints_, range.location);
    const unsigned long end = range.location > static_cast<unsigned long>(-1) - range.length
        ? static_cast<unsigned long>(-1)
        : range.location + range.length;
    const std::size_t last = detail::codePointIndexAtUtf16Offset(codePoints_, end);
    return { first, std::max(first, last) };
}

void NSMutableAttributedString::addAttributes(const NSTextAttributes& attributes, NSRange range)
{
    const auto [first, last] = codePointSpan(range);
    for (std::size_t i = first; i < last; ++i)
        attributes_[i].merge(attributes);
}

void NSMutableAttributedString::setAttributes(const NSTextAttributes& attributes, NSRange range)
{
    const auto [first, last] = codePointSpan(range);
    for (std::size_t i = first; i < last; ++i)
        attributes_[i] = attributes;
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& other)
{
    codePoints_ += other.codePoints();
    attributes_.insert(attributes_.end(), other.codePointAttributes().begin(), other.codePointAttributes().end());
}

void NSMutableAttributedString::replaceCharactersInRange(NSRange range, const std::string& string)
{
    const auto [first, last] = codePointSpan(range);
    const std::u32string inserted = detail::codePointsOfUtf8(string);
    // Inserted text takes the attributes of the first replaced character, or of the one before.
    NSTextAttributes attributes;
    if (first < attributes_.size())
        attributes = attributes_[first];
    else if (!attributes_.empty())
        attributes = attributes_.back();
    codePoints_.replace(first, last - first, inserted);
    attributes_.erase(attributes_.begin() + static_cast<std::ptrdiff_t>(first),
        attributes_.begin() + static_cast<std::ptrdiff_t>(last));
    attributes_.insert(attributes_.begin() + static_cast<std::ptrdiff_t>(first), inserted.size(), attributes);
}

} // namespace platform
