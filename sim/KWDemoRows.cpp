#include "sim/KWDemoRows.h"

#include "sim/KWDemoHeadPicRow.h"
#include "sim/KWDemoOpenApiRows.h"

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim {

namespace {

std::string kwYesNo(bool answer) { return answer ? "YES" : "NO"; }

std::string kwLogin(const KWDemoCalls& calls)
{
    return calls.oauth ? kwYesNo(calls.oauth->authorize(kwDemoPermissions())) : "NO";
}

std::string kwAddPermission(const KWDemoCalls& calls)
{
    return calls.oauth ? kwYesNo(calls.oauth->incrAuthWithPermissions({ "add_topic" })) : "NO";
}

std::string kwReauthorize(const KWDemoCalls& calls)
{
    return calls.oauth ? kwYesNo(calls.oauth->reauthorizeWithPermissions(kwDemoPermissions())) : "NO";
}

std::string kwLogout(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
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
    static const std::vector<KWDemoRow> rows = {
        { "KW 登录", kwLogin },
        { "增量授权", kwAddPermission },
        { "重新授权", kwReauthorize },
        { "退出", kwLogout },
        { "用户信息", kwDemoUserInfo },
        { "相册", kwDemoAlbums },
        { "照片", kwDemoPhotos },
        { "VIP", kwDemoVip },
        { "好友", kwDemoFriends },
        { "发表说说", kwDemoTopic },
        { "上传照片", kwDemoUploadPicture },
        { "设置头像", kwDemoHeadPicture },
        { "通用请求", kwDemoGenericRequest },
        { "全部取消", kwDemoCancelAll },
        { "在线状态", kwDemoSessionState },
    };
    return rows;
}

} // namespace sim
