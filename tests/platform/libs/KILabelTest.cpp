/*
 * Tests KILabel's link detection and link taps. linksInText is checked as a pure function over a
 * table of texts, with ranges counted in UTF-16 units. LinkLabelTest lays out a real label in the
 * fixture's window, finds the point of a text fragment with pointOfLabelFragment, and taps it
 * through the driver. A Tapped record, shared between the test and the handler closure, captures
 * what the handler received so each case can check the call count, the link, its range and the
 * label.
 */
#include "platform/libs/KILabel.h"

#include "platform/uikit/CodePoints.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UITouch.h"

#include "LibsTestSupport.h"
#include "tests/support/LabelPoints.h"

using namespace platform;
using namespace fieldlark::test;

namespace {

TEST(KILabelLinks, FindsAddressesHandlesAndHashtags)
{
    const struct {
        const char* name;
        std::string text;
        KILinkTypeOption types;
        std::vector<KILink> links;
    } cases[] = {
        { "address ending a sentence", "see https://a.com/x?y=1.", KILinkTypeOptionAll,
            { { KILinkTypeURL, { 4, 19 }, "https://a.com/x?y=1" } } },
        { "address without a scheme between Chinese", "访问www.example.com查看", KILinkTypeOptionAll,
            { { KILinkTypeURL, { 2, 15 }, "www.example.com" } } },
        { "another scheme", "ftp://files.example.com/a, 好", KILinkTypeOptionAll,
            { { KILinkTypeURL, { 0, 25 }, "ftp://files.example.com/a" } } },
        { "address in brackets", "(见 http://x.cn/a)", KILinkTypeOptionAll,
            { { KILinkTypeURL, { 3, 13 }, "http://x.cn/a" } } },
        { "ranges count UTF-16 units", "😀 http://x.cn", KILinkTypeOptionAll,
            { { KILinkTypeURL, { 3, 11 }, "http://x.cn" } } },
        { "handle and Chinese hashtag", "@alice 和 #话题 tag", KILinkTypeOptionAll,
            { { KILinkTypeUserHandle, { 0, 6 }, "@alice" }, { KILinkTypeHashtag, { 9, 3 }, "#话题" } } },
        { "a fragment belongs to its address", "https://a.com/#top @bob", KILinkTypeOptionAll,
            { { KILinkTypeURL, { 0, 18 }, "https://a.com/#top" }, { KILinkTypeUserHandle, { 19, 4 }, "@bob" } } },
        { "only the kinds asked for", "@alice http://x.cn #t", KILinkTypeOptionURL,
            { { KILinkTypeURL, { 7, 11 }, "http://x.cn" } } },
        { "an e-mail address is no handle", "mail a@b.com", KILinkTypeOptionAll, {} },
        { "prefixes alone are no links", "wwwhat www. x http:// #", KILinkTypeOptionAll, {} },
        { "no links", "no links here, 100% sure", KILinkTypeOptionAll, {} },
        { "nothing asked for", "http://x.cn", KILinkTypeOptionNone, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto links = KILabel::linksInText(c.text, c.types);
        // ASSERT stops the case before the loop below could index past the end of c.links.
        ASSERT_EQ(links.size(), c.links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].linkType, c.links[i].linkType) << i;
            EXPECT_EQ(links[i].link, c.links[i].link) << i;
            EXPECT_EQ(links[i].range.location, c.links[i].range.location) << i;
            EXPECT_EQ(links[i].range.length, c.links[i].range.length) << i;
        }
    }
}

struct Tapped {
    // Weak: the label holds the handler that holds this.
    std::weak_ptr<KILabel> label;
    std::string link;
    NSRange range;
    // Counts handler calls; the tests reset the whole record by assigning a fresh Tapped between
    // cases.
    int calls = 0;
};

KILinkTapHandler recordTapInto(const std::shared_ptr<Tapped>& tapped)
{
    // The closure holds a copy of the shared pointer, so the record outlives the test's own
    // reference for as long as the label keeps the handler.
    return [tapped](const std::shared_ptr<KILabel>& label, const std::string& link, NSRange range) {
        tapped->label = label;
        tapped->link = link;
        tapped->range = range;
        ++tapped->calls;
    };
}

class LinkLabelTest : public ScreenFixture {
protected:
    // Builds a 290 × 120 label at (15, 100) with unlimited lines, adds URL detection to whatever
    // kinds are already on, and lays out the window so that lines and fragment points exist before
    // any tap.
    std::shared_ptr<KILabel> label(const std::string& text)
    {
        auto made = KILabel::create({ { 15, 100 }, { 290, 120 } });
        made->setFont(UIFont::systemFontOfSize(14));
        made->setNumberOfLines(0);
        made->setSystemURLStyle(true);
        made->setLinkDetectionTypes(made->linkDetectionTypes() | KILinkTypeOptionURL);
        made->setText(text);
        root->addSubview(made);
        window->layoutIfNeeded();
        return made;
    }

    static CGPoint pointOf(KILabel& label, const std::string& fragment, std::size_t offset = 0)
    {
        return pointOfLabelFragment(label, fragment, offset);
    }
};

TEST_F(LinkLabelTest, ATapOnALinkCallsItsKindsHandler)
{
    // "详情见" and a space take units 0–3, so the 15-unit address sits at range (4, 15), the value
    // checked below.
    auto shown = label("详情见 https://a.com/x 谢谢 #话题");
    auto urls = std::make_shared<Tapped>();
    shown->setUrlLinkTapHandler(recordTapInto(urls));

    const struct {
        const char* name;
        std::string fragment;
        std::size_t offset;
        int calls;
    } cases[] = {
        { "first character of the address", "https://a.com/x", 0, 1 },
        { "last character of the address", "https://a.com/x", 14, 1 },
        { "text after the address", "谢谢", 1, 0 },
        { "the space before the address", " https", 0, 0 },
        { "a hashtag has no handler", "#话题", 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *urls = Tapped();
        ASSERT_TRUE(driver->tapAt(pointOf(*shown, c.fragment, c.offset)));
        EXPECT_EQ(urls->calls, c.calls);
        if (c.calls > 0) {
            EXPECT_EQ(urls->label.lock(), shown);
            EXPECT_EQ(urls->link, "https://a.com/x");
            EXPECT_EQ(urls->range, NSMakeRange(4, 15));
        }
    }

    // Past the end of the line, and below it, nothing is under the finger.
    const CGRect line
        = shown->convertRectToView({ shown->lines()[0].origin, { shown->lines()[0].width, shown->lines()[0].height } },
            nullptr);
    *urls = Tapped();
    // One tap lands 3 points right of the first line's end, the other 20 points below it, with
    // both still inside the label's frame horizontally.
    ASSERT_TRUE(driver->tapAt({ CGRectGetMaxX(line) + 3, CGRectGetMidY(line) }));
    ASSERT_TRUE(driver->tapAt({ CGRectGetMinX(line) + 2, CGRectGetMaxY(line) + 20 }));
    EXPECT_EQ(urls->calls, 0);

    auto tags = std::make_shared<Tapped>();
    // Installed only now, so the earlier "#话题" case shows that a hashtag tap does not reach the
    // URL handler.
    shown->setHashtagLinkTapHandler(recordTapInto(tags));
    ASSERT_TRUE(driver->tapAt(pointOf(*shown, "#话题", 2)));
    EXPECT_EQ(tags->calls, 1);
    EXPECT_EQ(tags->link, "#话题");
}

TEST_F(LinkLabelTest, LinksOnLaterLinesAreFoundWhereTheyAreDrawn)
{
    // The newline and the long second line push the address onto a wrapped third line or later,
    // which the size check below requires.
    auto shown = label("第一行\n第二行的文字比较长，会在这里换到第三行去，然后 www.example.com/a 结束");
    auto urls = std::make_shared<Tapped>();
    shown->setUrlLinkTapHandler(recordTapInto(urls));
    ASSERT_GE(shown->lines().size(), 3u);
    ASSERT_TRUE(driver->tapAt(pointOf(*shown, "www.example.com/a", 3)));
    EXPECT_EQ(urls->calls, 1);
    EXPECT_EQ(urls->link, "www.example.com/a");
    const auto links = shown->links();
    ASSERT_EQ(links.size(), 1u);
    // Compared with the label's own detected range rather than a literal, since this text mixes
    // Chinese, a full-width comma and a newline.
    EXPECT_EQ(urls->range, links[0].range);

    // The same spot of the second line's text is plain text.
    ASSERT_TRUE(driver->tapAt(pointOf(*shown, "第二行", 1)));
    EXPECT_EQ(urls->calls, 1);
}

TEST_F(LinkLabelTest, LinksAreColouredAndDetectionCanBeTurnedOff)
{
    auto shown = label("看 http://x.cn 和 #话题");
    shown->setTintColor(UIColor::redColor());
    shown->setSystemURLStyle(true);
    ASSERT_TRUE(shown->attributedText());
    // With the system URL style, the address at index 2 takes the fixed system blue; the hashtag
    // at index 16 (看, a space, 11 units of address, a space, 和 and a space before it) takes the
    // tint.
    EXPECT_EQ(shown->attributedText()->attributesAtIndex(2).foregroundColor, UIColor::rgb255(0, 122, 255));
    EXPECT_EQ(shown->attributedText()->attributesAtIndex(16).foregroundColor, UIColor::redColor());
    EXPECT_FALSE(shown->attributedText()->attributesAtIndex(0).foregroundColor)
        << "plain text keeps the label's colour";
    EXPECT_EQ(shown->text(), "看 http://x.cn 和 #话题");

    auto urls = std::make_shared<Tapped>();
    shown->setUrlLinkTapHandler(recordTapInto(urls));
    // Turning detection off clears both the links and the attributed text, while text() keeps the
    // plain string.
    shown->setAutomaticLinkDetectionEnabled(false);
    EXPECT_TRUE(shown->links().empty());
    EXPECT_FALSE(shown->attributedText());
    ASSERT_TRUE(driver->tapAt(pointOf(*shown, "http://x.cn", 2)));
    EXPECT_EQ(urls->calls, 0);
}

TEST_F(LinkLabelTest, AFingerThatSlidesOffTheLinkOpensNothing)
{
    auto shown = label("详情见 https://a.com/x 谢谢");
    auto urls = std::make_shared<Tapped>();
    shown->setUrlLinkTapHandler(recordTapInto(urls));
    // The touch begins on the link and ends over "谢谢"; the handler must not run, because the
    // finger lifts away from the link.
    auto touch = UITouch::create(window, pointOf(*shown, "https", 1));
    window->sendEvent(UIEvent::create({ touch }));
    touch->moveTo(pointOf(*shown, "谢谢", 1), 0);
    touch->setPhase(UITouchPhaseMoved);
    window->sendEvent(UIEvent::create({ touch }));
    touch->setPhase(UITouchPhaseEnded);
    window->sendEvent(UIEvent::create({ touch }));
    EXPECT_EQ(urls->calls, 0);
}

TEST_F(LinkLabelTest, AHandlerMayDropTheLabel)
{
    auto shown = label("https://a.com/x");
    // The handler removes the label, clears its own handler and drops the test's reference, all
    // while the label is still handling the tap.
    shown->setUrlLinkTapHandler([&](const std::shared_ptr<KILabel>& tapped, const std::string&, NSRange) {
        tapped->removeFromSuperview();
        tapped->setUrlLinkTapHandler(nullptr);
        shown.reset();
    });
    ASSERT_TRUE(driver->tapAt(pointOf(*shown, "https", 0)));
    EXPECT_FALSE(shown);
}

} // namespace
