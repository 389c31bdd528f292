/*
 * Builds the KW接口 list. The login-related rows defined here each call the facade and answer
 * YES/NO, or "NO" when there is no facade. They are joined in one static table with rows declared
 * in the open-API, dialog, head-picture and share headers. The row table and the permission list
 * are function-local statics, built on first use and then returned by reference.
 */
#include "sim/KWDemoRows.h"

#include "sim/DemoList.h"
#include "sim/KWDemoDialogRows.h"
#include "sim/KWDemoHeadPicRow.h"
#include "sim/KWDemoOpenApiRows.h"
#include "sim/KWDemoShareRows.h"

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim {

namespace {

std::string kwDemoLogin(const KWDemoCalls& calls)
{
    // Asks for the full permission list. "add_topic" is absent from it, so the
    // incremental-authorization row has something to add.
    return calls.oauth ? demoYesNo(calls.oauth->authorize(kwDemoPermissions())) : "NO";
}

std::string kwDemoAddPermission(const KWDemoCalls& calls)
{
    return calls.oauth ? demoYesNo(calls.oauth->incrAuthWithPermissions({ "add_topic" })) : "NO";
}

std::string kwDemoReauthorize(const KWDemoCalls& calls)
{
    return calls.oauth ? demoYesNo(calls.oauth->reauthorizeWithPermissions(kwDemoPermissions())) : "NO";
}

std::string kwDemoLogout(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    // Logout reports to the session delegate. The row's text is fixed and does not reflect whether
    // logout succeeded.
    calls.oauth->logout(calls.delegate);
    return "已退出";
}

} // namespace

const std::vector<std::string>& kwDemoPermissions()
{
    static const std::vector<std::string> permissions = { "get_user_info", "get_simple_userinfo", "list_album",
        "list_photo", "get_vip_info", "get_vip_rich_info", "add_share", "upload_pic", "add_one_blog", "add_album",
        "check_page_fans", "get_intimate_friends_weibo", "match_nick_tips_weibo", "set_user_face" };
    return permissions;
}

const std::vector<KWDemoRow>& kwDemoRows()
{
    // The entries' order is the order shown in the list.
    static const std::vector<KWDemoRow> rows = {
        { "KW 登录", kwDemoLogin },
        { "增量授权", kwDemoAddPermission },
        { "重新授权", kwDemoReauthorize },
        { "退出", kwDemoLogout },
        { "用户信息", kwDemoUserInfo },
        { "相册", kwDemoAlbums },
        { "照片", kwDemoPhotos },
        { "VIP", kwDemoVip },
        { "好友", kwDemoFriends },
        { "发表说说", kwDemoTopic },
        { "上传照片", kwDemoUploadPicture },
        { "设置头像", kwDemoHeadPicture },
        { "发故事", kwDemoStory },
        { "应用邀请", kwDemoInvitation },
        { "挑战", kwDemoChallenge },
        { "送礼物", kwDemoGift },
        { "通用请求", kwDemoGenericRequest },
        { "全部取消", kwDemoCancelAll },
        { "在线状态", kwDemoSessionState },
        { "SDK网页分享", kwDemoSdkWebShare },
    };
    return rows;
}

} // namespace sim
