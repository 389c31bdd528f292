#include "platform/libs/UIViewWebCacheOperation.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/libs/SDWebImageOperation.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIView.h"

#include <map>
#include <vector>

namespace platform::UIViewWebCacheOperation {

namespace {

struct Load {
    std::shared_ptr<SDWebImageOperation> operation;
    std::shared_ptr<NSURL> url;
};

struct ViewLoads {
    std::weak_ptr<UIView> view;
    std::map<std::string, Load> loads;
};

// By view address. An entry whose view has gone may share its address with a new view, so every
// look-up checks the weak reference.
std::map<const UIView*, ViewLoads>& registry()
{
    static std::map<const UIView*, ViewLoads> loads;
    return loads;
}

// Cancels the loads of views that have gone, and answers the entry of `view` (made when asked to).
ViewLoads* entryFor(const std::shared_ptr<UIView>& view, bool create)
{
    auto& loads = registry();
    std::vector<std::shared_ptr<SDWebImageOperation>> orphaned;
    for (auto it = loads.begin(); it != loads.end();) {
        if (it->second.view.expired()) {
            for (auto& [key, load] : it->second.loads) {
                if (load.operation)
                    orphaned.push_back(std::move(load.operation));
            }
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& operation : orphaned)
        operation->cancel();
    if (!view)
        return nullptr;
    auto found = loads.find(view.get());
    if (found != loads.end())
        return &found->second;
    if (!create)
        return nullptr;
    auto& entry = loads[view.get()];
    entry.view = view;
    return &entry;
}

} // namespace

void sd_setImageLoadOperation(const std::shared_ptr<UIView>& view, std::shared_ptr<SDWebImageOperation> operation,
    const std::string& forKey, std::shared_ptr<NSURL> url)
{
    FL_ASSERT_MAIN_THREAD();
    sd_cancelImageLoadOperationWithKey(view, forKey);
    if (auto* entry = entryFor(view, true))
        entry->loads[forKey] = { std::move(operation), std::move(url) };
}

void sd_cancelImageLoadOperationWithKey(const std::shared_ptr<UIView>& view, const std::string& key)
{
    FL_ASSERT_MAIN_THREAD();
    auto* entry = entryFor(view, false);
    if (!entry)
        return;
    auto found = entry->loads.find(key);
    if (found == entry->loads.end())
        return;
    auto operation = std::move(found->second.operation);
    if (operation)
        operation->cancel();
}

std::shared_ptr<NSURL> sd_imageURLForKey(const std::shared_ptr<UIView>& view, const std::string& key)
{
    FL_ASSERT_MAIN_THREAD();
    auto* entry = entryFor(view, false);
    if (!entry)
        return nullptr;
    auto found = entry->loads.find(key);
    return found == entry->loads.end() ? nullptr : found->second.url;
}

} // namespace platform::UIViewWebCacheOperation
