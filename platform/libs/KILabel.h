#pragma once

// A label whose text carries tappable links: web addresses (with a scheme such as "https://", or
// starting with "www."), user handles ("@name") and hashtags ("#topic"). The label finds them
// whenever its text or its detection settings change, shows them in its tint colour (addresses in
// the platform's link blue with systemURLStyle), and a tap that starts and ends on a link's
// characters calls the handler of that link's kind with the label, the link's text and its range
// (UTF-16 units, as the platform counts them). A kind without a handler does nothing; a tap
// elsewhere goes on to the next responder as on any view.
//
// The link text is set with this class's setText (the label's plain-text setter), so hold the
// label as a KILabel when setting it. Main thread only.
//
//   label->setUrlLinkTapHandler([weakSelf](const auto&, const std::string& link, NSRange) { ... });

#include "platform/foundation/NSRange.h"
#include "platform/uikit/UILabel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class KILabel;

enum KILinkType {
    KILinkTypeUserHandle,
    KILinkTypeHashtag,
    KILinkTypeURL,
};

using KILinkTypeOption = unsigned;
enum : KILinkTypeOption {
    KILinkTypeOptionNone = 0,
    KILinkTypeOptionUserHandle = 1 << KILinkTypeUserHandle,
    KILinkTypeOptionHashtag = 1 << KILinkTypeHashtag,
    KILinkTypeOptionURL = 1 << KILinkTypeURL,
    KILinkTypeOptionAll = KILinkTypeOptionUserHandle | KILinkTypeOptionHashtag | KILinkTypeOptionURL,
};

struct KILink {
    KILinkType linkType = KILinkTypeURL;
    NSRange range;
    std::string link;
    bool operator==(const KILink&) const = default;
};

// (label, link text, range)
using KILinkTapHandler
    = std::function<void(const std::shared_ptr<KILabel>& label, const std::string& string, NSRange range)>;

class KILabel : public UILabel {
public:
    static std::shared_ptr<KILabel> create(const CGRect& frame = CGRectZero);

    // Sets the text and finds its links.
    void setText(const std::string& text);

    bool automaticLinkDetectionEnabled() const { return automaticLinkDetectionEnabled_; }
    void setAutomaticLinkDetectionEnabled(bool enabled);
    KILinkTypeOption linkDetectionTypes() const { return linkDetectionTypes_; }
    void setLinkDetectionTypes(KILinkTypeOption types);
    bool systemURLStyle() const { return systemURLStyle_; }
    void setSystemURLStyle(bool systemStyle);

    const KILinkTapHandler& userHandleLinkTapHandler() const { return userHandleLinkTapHandler_; }
    void setUserHandleLinkTapHandler(KILinkTapHandler handler) { userHandleLinkTapHandler_ = std::move(handler); }
    const KILinkTapHandler& hashtagLinkTapHandler() const { return hashtagLinkTapHandler_; }
    void setHashtagLinkTapHandler(KILinkTapHandler handler) { hashtagLinkTapHandler_ = std::move(handler); }
    const KILinkTapHandler& urlLinkTapHandler() const { return urlLinkTapHandler_; }
    void setUrlLinkTapHandler(KILinkTapHandler handler) { urlLinkTapHandler_ = std::move(handler); }

    // The links found, in the order of the text.
    const std::vector<KILink>& links() const { return links_; }
    // The link whose characters are drawn under the point (label coordinates), if any.
    std::optional<KILink> linkAtPoint(CGPoint location);
    // The UTF-16 index of the character drawn under the point, if any.
    std::optional<unsigned long> characterIndexAtPoint(CGPoint location);

    // The links of a text for the kinds asked for; addresses win over handles and hashtags inside them.
    static std::vector<KILink> linksInText(const std::string& text, KILinkTypeOption types);

    void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;

protected:
    KILabel() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    // Finds the links of the current text and colours them.
    void updateLinks();
    std::optional<KILink> linkAtTouch(const UITouchSet& touches);

    std::string plainText_;
    bool automaticLinkDetectionEnabled_ = true;
    KILinkTypeOption linkDetectionTypes_ = KILinkTypeOptionAll;
    bool systemURLStyle_ = false;
    KILinkTapHandler userHandleLinkTapHandler_;
    KILinkTapHandler hashtagLinkTapHandler_;
    KILinkTapHandler urlLinkTapHandler_;
    std::vector<KILink> links_;
    // The link a touch began on, while that touch lasts.
    std::optional<KILink> touchedLink_;
};

} // namespace platform
