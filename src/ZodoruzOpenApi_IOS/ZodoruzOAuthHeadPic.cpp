// The facade's head picture: it opens the head-image editor through its presenter, uploads the
// picture the editor cuts to the open platform's "user/set_user_face", hands the answer back to
// the editor (which shows the outcome) and to the session delegate, and closes the editor when it
// reports itself done.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOpenSDKErrorUtil.h"
#include "src/ZodoruzOpenApi_IOS/SetHeadImageViewController.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzPlainCall.h"

namespace {

const ZodoruzPlainCall kSetUserFace { "user/set_user_face", "POST",
    "setUserHeadpicResponse:", &ZodoruzOAuth::setUserHeadpicResponse, ZodoruzConversion::ServerRet,
    "user/set_user_face", true };

// The largest picture the editor takes: 3264 × 2448, a phone camera's photo.
constexpr double kHeadpicLargestArea = 3264.0 * 2448.0;
constexpr char kHeadpicTooLarge[] = "设置头像图片过大, 需要小于(3264 * 2448)";
// A PNG up to this size is sent as it is; a larger picture goes as JPEG.
constexpr std::size_t kHeadpicLargestPng = 102400;
constexpr double kHeadpicJpegQuality = 0.5;
constexpr double kHeadpicCloseDelay = 0.1;
constexpr char kHeadpicDefaultFileName[] = "kwPic";

bool headpicFits(const std::shared_ptr<const platform::UIImage>& pic)
{
    if (!pic)
        return false;
    const auto size = pic->size();
    return size.width * size.height <= kHeadpicLargestArea;
}

// The picture's bytes as the open platform takes them; nothing for an image without pixels.
std::optional<std::string> headpicData(const std::shared_ptr<const platform::UIImage>& image)
{
    auto png = platform::UIImagePNGRepresentation(image);
    if (!png || png->empty())
        return std::nullopt;
    if (png->size() <= kHeadpicLargestPng)
        return png;
    auto jpeg = platform::UIImageJPEGRepresentation(image, kHeadpicJpegQuality);
    if (!jpeg || jpeg->empty())
        return std::nullopt;
    return jpeg;
}

// A missing or oversized picture is answered at once, as the open platform would refuse it.
void refuseHeadpic(ZodoruzOAuth& oauth)
{
    auto refusal = APIResponse::create();
    refusal->retCode = 1;
    refusal->detailRetCode = kOpenSDKErrorUserHeadPicLarge;
    refusal->errorMsg = kHeadpicTooLarge;
    // The delegate may drop the last reference to the facade.
    const auto keep = oauth.shared_from_this();
    if (const auto delegate = oauth.sessionDelegate())
        delegate->performResponse(kSetUserFace.selector, refusal);
}

// The presenter, made on first use; without a known nickname the editor gets it once the profile
// answers.
std::shared_ptr<TCUiKit> headpicPresenter(ZodoruzOAuth& oauth)
{
    if (!oauth.tcUiKit())
        oauth.setTcUiKit(TCUiKit::initWithAppId(oauth.appId()));
    const auto kit = oauth.tcUiKit();
    if (!oauth.userNick() || oauth.userNick()->empty()) {
        oauth.setUserGetUserInfo(false);
        oauth.getUserInfo();
    }
    return kit;
}

} // namespace

bool ZodoruzOAuth::setUserHeadpic(const ZodoruzHeadpicInfo& info)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (!headpicFits(info.pic)) {
        refuseHeadpic(*this);
        return true;
    }
    const auto editorDelegate = std::static_pointer_cast<setHeadImageDelegate>(shared_from_this());
    headpicPresenter(*this)->popSetHeadImageViewWnd(editorDelegate, info.pic, info.filename, userNick_);
    return true;
}

bool ZodoruzOAuth::setUserHeadpic(const ZodoruzHeadpicInfo& info,
    std::shared_ptr<platform::UIViewController>& viewController)
{
    if (!isSessionValid() || !isOpenIdValid())
        return false;
    if (!headpicFits(info.pic)) {
        refuseHeadpic(*this);
        return true;
    }
    const auto editorDelegate = std::static_pointer_cast<setHeadImageDelegate>(shared_from_this());
    viewController
        = headpicPresenter(*this)->getHeadImageViewController(editorDelegate, info.pic, info.filename, userNick_);
    return true;
}

std::int32_t ZodoruzOAuth::didFinishedSetUserLocalPic(const std::shared_ptr<SetHeadImageViewController>&,
    const std::shared_ptr<const platform::UIImage>& image, const std::string& fileName)
{
    if (!image)
        return SetHeadImageViewController::kNoRequest;
    const auto data = headpicData(image);
    if (!data)
        return SetHeadImageViewController::kNoRequest;
    nlohmann::json params = {
        { "picture", nlohmann::json::binary(std::vector<std::uint8_t>(data->begin(), data->end())) },
        { "filename", fileName.empty() ? std::string(kHeadpicDefaultFileName) : fileName },
    };
    // Nothing in flight answers -1, so the editor does not wait for an answer that never comes.
    const auto call = startPlainCall(kSetUserFace, params);
    return call ? call->seq() : SetHeadImageViewController::kNoRequest;
}

void ZodoruzOAuth::setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return;
    // The editor or the delegate may drop the last reference to the facade.
    const auto self = shared_from_this();
    deleteAPIRequestBySeq(platform::NSString::stringWithFormat("%d", response->seq));
    if (tcUiKit_)
        tcUiKit_->setViewControllerResponse(response);
    const auto delegate = sessionDelegate();
    if (!delegate || !delegate->respondsToSelector(kSetUserFace.selector))
        return;
    if (response->retCode == 0)
        TCOpenSDKErrorUtil::apiResponseConvert(response);
    delegate->performResponse(kSetUserFace.selector, response);
}

void ZodoruzOAuth::didCancelled(std::int32_t)
{
    if (timer_)
        timer_->invalidate();
    // The facade owns the timer; the timer holds the facade weakly, so a facade gone first closes
    // nothing.
    timer_ = platform::NSTimer::scheduledTimerWithTimeInterval(
        kHeadpicCloseDelay, nullptr,
        [weak = weak_from_this()](platform::NSTimer&) {
            if (const auto self = weak.lock())
                self->onTimerCloseTcWindow();
        },
        false);
}

void ZodoruzOAuth::onTimerCloseTcWindow()
{
    const auto self = shared_from_this();
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    const auto kit = tcUiKit_;
    if (!kit)
        return;
    const auto delegate = sessionDelegate();
    if (delegate && delegate->respondsToSelector("zodoruzOAuth:doCloseViewController:"))
        delegate->zodoruzOAuthDoCloseViewController(*this, kit->headImageViewController());
    kit->doClose();
}
