#include "platform/uikit/UIImageCatalog.h"

#include "platform/uikit/ImageHeader.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

UIImageCatalog& UIImageCatalog::shared()
{
    static UIImageCatalog catalogue;
    return catalogue;
}

std::string UIImageCatalog::baseNameOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    for (const char* extension : { ".png", ".PNG", ".jpg", ".jpeg", ".JPG" }) {
        const std::string ext(extension);
        if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
            name.erase(name.size() - ext.size());
            break;
        }
    }
    for (const char* suffix : { "@2x", "@3x" }) {
        const std::string s(suffix);
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.erase(name.size() - s.size());
            break;
        }
    }
    return name;
}

CGFloat UIImageCatalog::scaleOfFileName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "@2x") == 0)
        return 2;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "@3x") == 0)
        return 3;
    return 1;
}

int UIImageCatalog::registerDirectory(const std::string& directory)
{
    int count = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error)
        return 0;
    for (const auto& entry : it) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && registerFile(entry.path().string()))
            ++count;
    }
    return count;
}

bool UIImageCatalog::registerFile(const std::string& path)
{
    const auto size = detail::pixelSizeOfImageFile(path);
    if (!size)
        return false;
    registerImage(baseNameOf(path), scaleOfFileName(path), size->width, size->height, path);
    return true;
}

void UIImageCatalog::registerImage(const std::string& name, CGFloat scale, int pixelWidth, int pixelHeight,
    const std::string& path)
{
    if (name.empty() || pixelWidth <= 0 || pixelHeight <= 0 || !(scale > 0))
        return;
    std::lock_guard lock(mutex_);
    entries_[name][scale] = Entry { path, pixelWidth, pixelHeight };
    cache_.erase(name);
}

std::shared_ptr<const UIImage> UIImageCatalog::imageNamed(const std::string& name)
{
    const std::string key = baseNameOf(name);
    std::lock_guard lock(mutex_);
    if (auto cached = cache_.find(key); cached != cache_.end())
        return cached->second;
    const auto found = entries_.find(key);
    if (found == entries_.end() || found->second.empty())
        return nullptr;
    const auto& byScale = found->second;
    auto chosen = byScale.find(deviceScale_);
    if (chosen == byScale.end())
        chosen = byScale.find(1);
    if (chosen == byScale.end())
        chosen = std::prev(byScale.end());
    auto source = std::make_shared<UIImage::Source>();
    source->name = key;
    source->filePath = chosen->second.path;
    source->pixelWidth = chosen->second.pixelWidth;
    source->pixelHeight = chosen->second.pixelHeight;
    auto image = UIImage::imageWithSource(std::move(source), chosen->first);
    cache_[key] = image;
    return image;
}

CGFloat UIImageCatalog::deviceScale() const
{
    std::lock_guard lock(mutex_);
    return deviceScale_;
}

void UIImageCatalog::setDeviceScale(CGFloat scale)
{
    std::lock_guard lock(mutex_);
    if (scale > 0)
        deviceScale_ = scale;
    cache_.clear();
}

void UIImageCatalog::removeAllForTesting()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    cache_.clear();
    deviceScale_ = 2;
}

} // namespace platform
