/*
 * Builds the feedback screen. The screen has a text view with a centred placeholder over it, a row
 * of four photo buttons below it, and a send button in the navigation bar. loadView places
 * everything for systems before version 8. viewDidLoad then creates the net manager, sets the text
 * delegate, adds the send button and lifts every view by 64 points on version 8 or later. Each
 * photo button keeps its state in its tag: addSlotTag opens the picker and photoSlotTag opens the
 * preview. refreshImage rewrites the tags and images from images_ after each picked path. The text
 * delegate caps the length and keeps the placeholder in step.
 */
#include "modules/promoter/profile/FeedBackVC.h"

#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/widgets/CustomAlertView.h"
#include "modules/promoter/profile/ImagePreViewController.h"
#include "modules/promoter/profile/ProfileStyle.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"

using platform::CGRectMake;

namespace {

// Slot i sits at x = 10 + i × (65 + 10), so the four slots start at 10, 85, 160 and 235.
constexpr double feedBackSlotSide = 65;
constexpr double feedBackSlotGap = 10;

} // namespace

// The constructor is protected, so this is the way to get an instance: shared ownership first,
// then initialisation with no nib and no bundle.
std::shared_ptr<FeedBackVC> FeedBackVC::create()
{
    std::shared_ptr<FeedBackVC> controller(new FeedBackVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

FeedBackVC::~FeedBackVC()
{
    // The manager exists only once viewDidLoad has run; before that there is no session to cancel.
    if (_vcNetManger)
        _vcNetManger->invalidateSessionCancelingTasks(true);
}

void FeedBackVC::loadView()
{
    // The interface description: the text view, its placeholder and the four photo slots.
    const auto width = ProfileStyle::screenWidth();
    auto root = platform::UIView::create(platform::UIScreen::mainScreen().bounds());
    root->setBackgroundColor(platform::UIColor::rgb255(236, 240, 241));

    // The text view is 150 high with a 10 point margin on each side; viewDidLoad may move it to y
    // 8.
    textView_ = platform::UITextView::create(CGRectMake(10, 72, width - 20, 150));
    textView_->setBackgroundColor(platform::UIColor::whiteColor());
    textView_->setFont(platform::UIFont::systemFontOfSize(15));
    root->addSubview(textView_);

    // The placeholder sits 59 points below the text view's top (131 − 72), and viewDidLoad keeps
    // that offset (67 − 8).
    placeholderLabel_ = ProfileStyle::label(CGRectMake(16, 131, width - 32, 20), "请输入您的意见或建议，我们会尽快处理",
        14, ProfileStyle::grey(180));
    placeholderLabel_->setTextAlignment(platform::NSTextAlignmentCenter);
    // Taps pass through the placeholder to the text view beneath it.
    placeholderLabel_->setUserInteractionEnabled(false);
    root->addSubview(placeholderLabel_);

    const std::shared_ptr<FeedBackVC> self = sharedAs<FeedBackVC>();
    // Slot i's button calls choosePhotoi, which passes i on to choosePhoto.
    void (FeedBackVC::*const actions[])() = { &FeedBackVC::choosePhoto0, &FeedBackVC::choosePhoto1,
        &FeedBackVC::choosePhoto2, &FeedBackVC::choosePhoto3 };
    // Cleared so that a second loadView does not append a second set of buttons.
    slots_.clear();
    for (int slot = 0; slot < 4; ++slot) {
        // The row starts 15 points under the text view's bottom: 72 + 150 + 15 = 237.
        auto button = platform::UIButton::create(CGRectMake(10 + slot * (feedBackSlotSide + feedBackSlotGap),
            72 + 150 + 15, feedBackSlotSide, feedBackSlotSide));
        button->setTag(addSlotTag);
        button->setImage(platform::UIImage::imageNamed("share_add_pic_icon"), platform::UIControlStateNormal);
        // Only the first slot starts visible, as the add button.
        button->setHidden(slot != 0);
        button->addTarget(self, actions[slot], platform::UIControlEventTouchUpInside);
        root->addSubview(button);
        slots_.push_back(button);
    }
    setView(root);
}

void FeedBackVC::viewDidLoad()
{
    FeedBackBaseVC::viewDidLoad();
    setTitle("意见反馈");
    // The net manager must exist before the send button can send, because sendMsgBtnClick
    // dereferences it.
    _vcNetManger = VcNetManager::initWithVc(sharedAs<FeedBackVC>());
    textView_->setDelegate(std::static_pointer_cast<platform::UITextViewDelegate>(sharedAs<FeedBackVC>()));
    textView_->layer().setMasksToBounds(true);
    textView_->layer().setCornerRadius(8);
    textView_->layer().setBorderWidth(1);
    textView_->layer().setBorderColor(platform::UIColor::colorWithRed(219 / 255.0, 219 / 255.0, 219 / 255.0, 1));
    initRightBtn();

    // The navigation bar covers the top 64 points from version 8 on.
    const bool under = ProfileStyle::systemIsAtLeast8();
    auto textFrame = textView_->frame();
    // The shift is worked out from the current frame. On version 8 it is 8 − 72 = −64, which moves
    // the slots from 237 to 173; otherwise it is 0.
    const double shift = (under ? 8 : 72) - textFrame.origin.y;
    textFrame.origin.y += shift;
    textView_->setFrame(textFrame);
    auto placeholderFrame = placeholderLabel_->frame();
    // Set outright rather than shifted, so it lands at the same 59 point offset inside the text
    // view.
    placeholderFrame.origin.y = under ? 67 : 131;
    placeholderLabel_->setFrame(placeholderFrame);
    for (const auto& slot : slots_) {
        auto frame = slot->frame();
        frame.origin.y += shift;
        slot->setFrame(frame);
    }
}

void FeedBackVC::viewWillAppear(bool animated)
{
    FeedBackBaseVC::viewWillAppear(animated);
    ProfileStyle::sendPageView("yijian", "wode");
}

void FeedBackVC::initRightBtn()
{
    // A 35×35 custom button with separate images for normal and pressed, placed in the navigation
    // bar as the right item.
    sendButton_ = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    sendButton_->setFrame(CGRectMake(0, 0, 35, 35));
    sendButton_->setBackgroundColor(platform::UIColor::clearColor());
    sendButton_->setImage(platform::UIImage::imageNamed("sendmessage_up_button"), platform::UIControlStateNormal);
    sendButton_->setImage(platform::UIImage::imageNamed("sendmessage_down_button"),
        platform::UIControlStateHighlighted);
    sendButton_->addTarget(sharedAs<FeedBackVC>(), &FeedBackVC::sendMsgBtnClick, platform::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(sendButton_));
}

void FeedBackVC::sendMsgBtnClick()
{
    const auto text = textView_->text();
    // Only an empty string is refused here; a text of spaces alone is sent. The photos are never
    // part of the request.
    if (text.empty()) {
        CustomAlertView::showAlertMessage(emptyTextNotice, [](bool) {});
        return;
    }
    // The reply comes back through the view controller's net manager to handleSubmitReply on this
    // controller.
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::submitFeedBackByConent(text, std::string("2")),
        sharedAs<FeedBackVC>(), &FeedBackVC::handleSubmitReply);
}

void FeedBackVC::handleSubmitReply(const std::optional<nlohmann::json>& reply)
{
    // No reply, or one without a zero code, is no success.
    if (HVKReplyEnvelope::isSuccess(reply))
        CustomAlertView::showAlertMessage(sentNotice, [](bool) {});
}

void FeedBackVC::choosePhoto(int slot)
{
    // The keyboard is closed first, so it does not cover the picker or the preview.
    textView_->resignFirstResponder();
    if (slot < 0 || slot >= static_cast<int>(slots_.size()))
        return;
    // A slot holding a photo opens the preview instead of the picker.
    if (slots_[slot]->tag() == photoSlotTag) {
        toImagePreviewPageIndex(slot);
        return;
    }
    // The add button always sits at the index equal to the photo count, so this allows exactly the
    // free slots. For example, with two photos the add button is slot 2, which allows 4 − 2 = 2
    // more.
    pickerConfig()->setMaximumNumberOfSelection(4 - slot);
    toPickImage();
}

// The index is ignored. Without a navigation controller nothing is shown.
void FeedBackVC::toImagePreviewPageIndex(int /*index*/)
{
    if (auto navigation = navigationController())
        navigation->pushViewController(ImagePreViewController::create(), true);
}

void FeedBackVC::qbPickerControllerDidFinishImagePath(const std::string& path)
{
    // Each path is appended and the whole row is redrawn.
    images_.push_back(path);
    refreshImage();
}

void FeedBackVC::refreshImage()
{
    // Every slot first goes back to the add icon, so no photo stays in a slot it no longer owns.
    const auto addImage = platform::UIImage::imageNamed("share_add_pic_icon");
    for (const auto& slot : slots_)
        slot->setImage(addImage, platform::UIControlStateNormal);
    const std::size_t count = images_.size();
    // With more than four paths the loop is skipped, so all slots show the add icon and keep their
    // old tags and visibility.
    if (count > slots_.size())
        return;
    // With count 2, slots 0 and 1 show photos, slot 2 is the visible add button and slot 3 is
    // hidden. With count 4 all four show photos and there is no add button.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const auto& slot = slots_[i];
        if (i < count) {
            slot->setImage(platform::UIImage::imageWithContentsOfFile(images_[i]), platform::UIControlStateNormal);
            slot->setTag(photoSlotTag);
            slot->setHidden(false);
        } else if (i == count) {
            slot->setTag(addSlotTag);
            slot->setHidden(false);
        } else {
            slot->setTag(addSlotTag);
            slot->setHidden(true);
        }
    }
}

void FeedBackVC::textViewDidChange(const std::shared_ptr<platform::UITextView>& textView)
{
    // Keeps the placeholder in step with changes that do not pass through the check below.
    placeholderLabel_->setHidden(!textView->text().empty());
}

bool FeedBackVC::textView(const std::shared_ptr<platform::UITextView>& textView,
    platform::NSRange shouldChangeTextInRange, const std::string& replacementText)
{
    // The return key closes the keyboard instead of inserting a line break.
    if (replacementText == "\n") {
        textView->resignFirstResponder();
        return false;
    }
    // The range counts UTF-16 units, as the limit does; a range outside the text changes nothing.
    const auto result = platform::NSString::stringByReplacingCharactersInRange(textView->text(),
        shouldChangeTextInRange, replacementText);
    // An edit that would pass the limit is refused whole, not cut short. For example, 299 units of
    // text plus a 2 unit paste gives 301, so nothing is inserted.
    if (!result || platform::NSString::length(*result) > maximumTextLength)
        return false;
    // Worked out from the text after the edit, since the view still holds the text before it.
    placeholderLabel_->setHidden(!result->empty());
    return true;
}
