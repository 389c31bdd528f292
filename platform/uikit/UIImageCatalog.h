#pragma once

// The application's images by name: a process-wide catalogue, filled by the application (or the
// simulated device) before its screens load, that maps an image name to a file and its size.
// Files named "name@2x.png" are images of scale 2 (size in points = pixels / 2), "name@3x.png"
// scale 3, others scale 1. `imageNamed` prefers the file of the device's scale (2 on the simulated
// phone), then scale 1, then any other; it answers the same image object for the same name, and
// null for a name the catalogue does not know.
//
// Thread-safe; registering is expected at start-up.

#include "platform/uikit/CGGeometry.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class UIImage;

class UIImageCatalog {
public:
    static UIImageCatalog& shared();
    UIImageCatalog(const UIImageCatalog&) = delete;
    UIImageCatalog& operator=(const UIImageCatalog&) = delete;

    // Registers every PNG and JPEG file directly in the folder; answers how many were registered.
    int registerDirectory(const std::string& directory);
    // Registers one file under the name its file name gives ("a/b/icon@2x.png" → "icon", scale 2);
    // false when it is not a readable PNG or JPEG.
    bool registerFile(const std::string& path);
    // Registers an image whose pixel size is known without reading the file.
    void registerImage(const std::string& name, CGFloat scale, int pixelWidth, int pixelHeight,
        const std::string& path = {});

    std::shared_ptr<const UIImage> imageNamed(const std::string& name);
    CGFloat deviceScale() const;
    void setDeviceScale(CGFloat scale);
    void removeAllForTesting();

    // "icon@2x.png" → 2; "icon.png" → 1.
    static CGFloat scaleOfFileName(const std::string& path);
    // "a/b/icon@2x.png" → "icon"; "icon.png" → "icon"; "icon" → "icon".
    static std::string baseNameOf(const std::string& path);

private:
    UIImageCatalog() = default;

    struct Entry {
        std::string path;
        int pixelWidth = 0;
        int pixelHeight = 0;
    };

    mutable std::mutex mutex_;
    CGFloat deviceScale_ = 2;
    // name → scale → file.
    std::map<std::string, std::map<CGFloat, Entry>> entries_;
    std::map<std::string, std::shared_ptr<const UIImage>> cache_;
};

} // namespace platform
