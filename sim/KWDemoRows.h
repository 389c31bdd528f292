#pragma once

// The rows of "KW接口"'s list, in the order shown: each a title and the call it makes with the
// library, answering the text shown under the row ("YES", "NO", or what it read). One more row is
// one more entry in `kwDemoRows`.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZodoruzOAuth;
class ZodoruzSessionDelegate;

namespace platform {
class UIViewController;
} // namespace platform

namespace sim {

// What a row's call may use: the facade, the application's session delegate, the screen to
// present from, and the "结果" screen.
struct KWDemoCalls {
    std::shared_ptr<ZodoruzOAuth> oauth;
    std::shared_ptr<ZodoruzSessionDelegate> delegate;
    std::shared_ptr<platform::UIViewController> presenter;
    std::function<void(const std::string& title, const std::vector<std::string>& lines)> showResult;
};

struct KWDemoRow {
    std::string title;
    std::function<std::string(const KWDemoCalls&)> call;
};

const std::vector<KWDemoRow>& kwDemoRows();

// The permissions "KW 登录" and "重新授权" ask for: every open-API call's but "add_topic", which
// "增量授权" adds.
const std::vector<std::string>& kwDemoPermissions();

} // namespace sim
