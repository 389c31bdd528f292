#include "platform/uikit/TextLayout.h"
#include "platform/uikit/FontEngine.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

const std::string kChinese30 = "我们的推广员每天都要在门店里向顾客介绍新的商品并记录下每一位"; // 30 characters

std::vector<std::string> lineTexts(const TextLayoutResult& layout)
{
    std::vector<std::string> out;
    for (const auto& line : layout.lines)
        out.push_back(line.text);
    return out;
}

TEST(TextLayoutTest, FontMetricsComeFromThePhonesTypeface)
{
    ASSERT_TRUE(detail::FontEngine::shared().isFontLoaded()) << detail::FontEngine::fontFilePath();
    const UIFont font = UIFont::systemFontOfSize(14);
    EXPECT_GT(font.lineHeight(), 14);
    EXPECT_LT(font.lineHeight(), 14 * 1.6);
    EXPECT_GT(font.ascender(), 0);
    EXPECT_LT(font.descender(), 0);
    // A CJK character is a full em; Latin letters are narrower; metrics scale with the size.
    EXPECT_DOUBLE_EQ(font.advanceForCodePoint(U'中'), 14);
    EXPECT_LT(font.advanceForCodePoint(U'i'), font.advanceForCodePoint(U'W'));
    EXPECT_DOUBLE_EQ(UIFont::systemFontOfSize(28).advanceForCodePoint(U'a'), 2 * font.advanceForCodePoint(U'a'));
    EXPECT_EQ(UIFont::boldSystemFontOfSize(14).advanceForCodePoint(U'a'), font.advanceForCodePoint(U'a'));
}

TEST(TextLayoutTest, ChineseTextWrapsAtAnyCharacterAndMeasuresTheSameEveryTime)
{
    auto label = UILabel::create(CGRectMake(0, 0, 100, 400));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setNumberOfLines(0);
    label->setText(kChinese30);

    const CGSize size = label->sizeThatFits({ 100, CGFLOAT_MAX_VALUE });
    EXPECT_EQ(size, label->sizeThatFits({ 100, CGFLOAT_MAX_VALUE }));
    // 7 characters of 14 points fit in 100: 30 characters take 5 lines.
    const auto& lines = label->lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "我们的推广员每");
    EXPECT_EQ(lines[4].text, "一位");
    EXPECT_EQ(lines[0].width, 98);
    EXPECT_EQ(size.width, 98);
    EXPECT_EQ(size.height, std::ceil(5 * UIFont::systemFontOfSize(14).lineHeight()));
    // The block of lines is centred vertically in the label.
    EXPECT_DOUBLE_EQ(lines[0].origin.y, (400 - 5 * lines[0].height) / 2);
    EXPECT_DOUBLE_EQ(lines[1].origin.y - lines[0].origin.y, lines[0].height);

    const CGSize measured = UIStringDrawing::sizeWithFont(kChinese30, UIFont::systemFontOfSize(14), { 100, 10000 });
    EXPECT_EQ(measured, size);
    EXPECT_EQ(measured, UIStringDrawing::sizeWithFont(kChinese30, UIFont::systemFontOfSize(14), { 100, 10000 }));
}

TEST(TextLayoutTest, LatinTextBreaksAtSpaces)
{
    const UIFont font = UIFont::systemFontOfSize(14);
    const std::string sentence = "The promoter visits every store on Monday";
    TextLayout::Options options;
    options.width = 120;
    const auto layout = TextLayout::layout(sentence, { font, std::nullopt }, options);
    ASSERT_GE(layout.lines.size(), 2u);
    std::string joined;
    for (const auto& line : layout.lines) {
        EXPECT_LE(line.width, 120);
        // No word is split, and no line starts with a space.
        EXPECT_NE(line.text.front(), ' ');
        joined += line.text;
    }
    EXPECT_EQ(joined, sentence);
    EXPECT_EQ(layout.lines[0].text.back(), ' '); // the space hangs at the end of the line

    // A word longer than the line is broken between its letters.
    options.width = 40;
    const auto longWord = TextLayout::layout("Supercalifragilistic", { font, std::nullopt }, options);
    EXPECT_GT(longWord.lines.size(), 1u);
    for (const auto& line : longWord.lines)
        EXPECT_LE(line.width, 40);
}

TEST(TextLayoutTest, LineLimitsAndTruncation)
{
    const UIFont font = UIFont::systemFontOfSize(14);
    const CGFloat ellipsis = font.advanceForCodePoint(U'…');
    static const struct {
        const char* name;
        NSLineBreakMode mode;
        long lines;
        bool wraps;
        std::vector<std::string> expected;
    } cases[] = {
        { "tail, one line", NSLineBreakByTruncatingTail, 1, false, { "一二三四五六…" } },
        { "head, one line", NSLineBreakByTruncatingHead, 1, false, { "…五六七八九十" } },
        { "middle, one line", NSLineBreakByTruncatingMiddle, 1, false, { "一二三…八九十" } },
        { "clip, one line", NSLineBreakByClipping, 1, false, { "一二三四五六七八九十" } },
        { "tail, two lines", NSLineBreakByTruncatingTail, 2, true, { "一二三四五六七", "八九十一二三…" } },
        { "word wrap, two lines", NSLineBreakByWordWrapping, 2, true, { "一二三四五六七", "八九十一二三四" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout::Options options;
        options.width = c.wraps ? 98 : 7 * 14;
        options.lineBreakMode = c.mode;
        options.maximumNumberOfLines = c.lines;
        options.wraps = c.wraps;
        std::string text = c.wraps ? "一二三四五六七八九十一二三四五六" : "一二三四五六七八九十";
        const auto layout = TextLayout::layout(text, { font, std::nullopt }, options);
        EXPECT_EQ(lineTexts(layout), c.expected);
        if (c.mode != NSLineBreakByClipping && c.mode != NSLineBreakByWordWrapping) {
            for (const auto& line : layout.lines)
                EXPECT_LE(line.width, options.width + 1e-9) << ellipsis;
        }
    }
}

TEST(TextLayoutTest, LabelShowsTheLinesThatFitItsHeight)
{
    // A label too short for its text shows the lines that fit and ends the last one with "…".
    auto label = UILabel::create(CGRectMake(0, 0, 100, 40));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setNumberOfLines(0);
    label->setText(kChinese30);
    const CGFloat lineHeight = UIFont::systemFontOfSize(14).lineHeight();
    const auto fitting = static_cast<std::size_t>(std::floor(40 / lineHeight));
    ASSERT_GE(fitting, 1u);
    const auto& lines = label->lines();
    ASSERT_EQ(lines.size(), fitting);
    EXPECT_EQ(label->textLayout().truncated, true);
    EXPECT_EQ(lines.back().text.substr(lines.back().text.size() - 3), "…");
    EXPECT_LE(lines.back().width, 100);

    // Making it tall enough shows everything.
    label->setFrame(CGRectMake(0, 0, 100, 200));
    EXPECT_EQ(label->lines().size(), 5u);
    EXPECT_FALSE(label->textLayout().truncated);
}

TEST(TextLayoutTest, AOneLineLabelEndsWithAnEllipsisOnlyWhenItsTextDoesNotFit)
{
    // The label is exactly as wide as `fitting`; the text shown is either all of it or a whole-
    // character prefix followed by "…", never a character cut in two.
    const UIFont font = UIFont::systemFontOfSize(14);
    const struct {
        const char* name;
        std::string fitting;
        std::string text;
        bool truncated;
    } cases[] = {
        { "latin that fits", "fieldlark", "fieldlark", false },
        { "latin one character over", "fieldlark", "fieldlarks", true },
        { "chinese that fits", "栖槐街合作点", "栖槐街合作点", false },
        { "chinese one character over", "栖槐街合作点", "栖槐街合作点一", true },
        { "emoji that fits", "栖槐😀", "栖槐😀", false },
        { "emoji one character over", "栖槐😀", "栖槐😀😀", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto measure = UILabel::create(CGRectMake(0, 0, 1000, 20));
        measure->setFont(font);
        measure->setText(c.fitting);
        const CGFloat width = measure->sizeThatFits({ 1000, 1000 }).width;
        auto label = UILabel::create(CGRectMake(0, 0, width, 20));
        label->setFont(font);
        label->setText(c.text);
        ASSERT_EQ(label->lineBreakMode(), NSLineBreakByTruncatingTail) << "the platform's default";
        const std::string shown = label->visibleText();
        EXPECT_EQ(label->textLayout().truncated, c.truncated) << shown;
        if (!c.truncated) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "…");
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << "a prefix of the text: " << shown;
        EXPECT_LT(kept.size(), c.text.size());
        // Ends on a character boundary: the next byte of the text starts a character.
        EXPECT_NE(static_cast<unsigned char>(c.text[kept.size()]) & 0xC0, 0x80) << shown;
        ASSERT_FALSE(label->lines().empty());
        EXPECT_LE(label->lines().front().width, width + 0.01);
    }
}

TEST(TextLayoutTest, BrokenBytesAndLineBreaksInText)
{
    const UIFont font = UIFont::systemFontOfSize(14);
    TextLayout::Options options;
    const auto broken = TextLayout::layout(std::string("ab\xff\xfe") + "c", { font, std::nullopt }, options);
    ASSERT_EQ(broken.lines.size(), 1u);
    EXPECT_EQ(broken.lines[0].text, "ab\uFFFD\uFFFDc");

    const auto paragraphs = TextLayout::layout("第一行\n\n第三行\r\nlast", { font, std::nullopt }, options);
    EXPECT_EQ(lineTexts(paragraphs), (std::vector<std::string> { "第一行", "", "第三行", "last" }));
    EXPECT_DOUBLE_EQ(paragraphs.size.height, 4 * font.lineHeight());
    EXPECT_EQ(UIStringDrawing::sizeWithFont("", font), CGSizeZero);
}

TEST(TextLayoutTest, LabelLinesFollowAlignmentAndAttributes)
{
    auto label = UILabel::create(CGRectMake(0, 0, 200, 40));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextAlignment(NSTextAlignmentCenter);
    NSMutableAttributedString text("共 12 单", { UIFont::systemFontOfSize(14), UIColor::grayColor(), std::nullopt });
    text.addAttributes({ UIFont::systemFontOfSize(17), UIColor::rgb255(232, 76, 61), std::nullopt }, NSMakeRange(2, 2));
    label->setAttributedText(text);

    EXPECT_EQ(label->text(), "共 12 单");
    const auto& lines = label->lines();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].runs.size(), 3u);
    EXPECT_EQ(lines[0].runs[1].text, "12");
    EXPECT_EQ(lines[0].runs[1].style.color, UIColor::rgb255(232, 76, 61));
    EXPECT_EQ(lines[0].runs[1].style.font.pointSize(), 17);
    EXPECT_DOUBLE_EQ(lines[0].origin.x, (200 - lines[0].width) / 2);
    EXPECT_DOUBLE_EQ(lines[0].height, UIFont::systemFontOfSize(17).lineHeight());

    // The label draws the same lines it reports.
    const auto drawn = label->drawList().opsOfType<DrawText>();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(lineTexts(drawn[0].layout), std::vector<std::string> { "共 12 单" });
}

TEST(TextLayoutTest, BoundingRectMeasuresOneLineUnlessAskedToWrap)
{
    const NSTextAttributes attributes { UIFont::boldSystemFontOfSize(15), std::nullopt, std::nullopt };
    const std::string message = "短信验证码已发送到您的手机上请注意查收谢谢"; // 21 characters
    const CGRect oneLine = NSStringDrawing::boundingRectWithSize(message, { 280, CGFLOAT_MAX_VALUE }, 0, attributes);
    EXPECT_DOUBLE_EQ(oneLine.size.width, 21 * 15);
    const CGRect wrapped = NSStringDrawing::boundingRectWithSize(message, { 280, CGFLOAT_MAX_VALUE },
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading, attributes);
    EXPECT_DOUBLE_EQ(wrapped.size.width, 18 * 15);
    EXPECT_DOUBLE_EQ(wrapped.size.height, 2 * UIFont::boldSystemFontOfSize(15).lineHeight());
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize("", { 280, 100 }, NSStringDrawingUsesLineFragmentOrigin,
                  attributes),
        CGRectZero);
}

} // namespace
