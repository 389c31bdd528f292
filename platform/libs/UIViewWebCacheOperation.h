#pragma once

// The image loads under way for a view, by key ("UIImageViewImageLoad", a button's per-state
// keys), with the address each load is for: setting a load for a key cancels the one before, so
// a view reused for another address never shows the late picture of the address it had. The
// record holds its views weakly; the loads of a view that has gone are cancelled when the record
// is next changed. Main thread only.

#include <memory>
#include <string>

namespace platform {

class NSURL;
class SDWebImageOperation;
class UIView;

namespace UIViewWebCacheOperation {

void sd_setImageLoadOperation(const std::shared_ptr<UIView>& view, std::shared_ptr<SDWebImageOperation> operation,
    const std::string& forKey, std::shared_ptr<NSURL> url = nullptr);
void sd_cancelImageLoadOperationWithKey(const std::shared_ptr<UIView>& view, const std::string& key);
// The address the view's last load for the key was for (also after it finished), or null.
std::shared_ptr<NSURL> sd_imageURLForKey(const std::shared_ptr<UIView>& view, const std::string& key);

} // namespace UIViewWebCacheOperation

} // namespace platform
