#pragma once

// The records the share side keeps on the named pasteboards that KW reads.
//
// `KWPluginMetadata` is one application's entry on the registry board: its scheme (the MKW id),
// display name, bundle identifier, version and up to two icons by file name. `KWDataArray` is a
// list board's contents: each entry is the keyed archive of one object, an empty entry standing
// where archiving gave nothing. Both are keyed-archivable under their own class names.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/NSKeyedUnarchiver.h"

class KWPluginMetadata final : public platform::NSCoding {
public:
    static std::shared_ptr<KWPluginMetadata> create();
    static std::shared_ptr<KWPluginMetadata> initWithCoder(platform::NSKeyedUnarchiver& coder);

    int32_t ApiVersion() const { return ApiVersion_; }
    void setApiVersion(int32_t version) { ApiVersion_ = version; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    void setScheme(std::optional<std::string> value) { scheme_ = std::move(value); }
    const std::optional<std::string>& displayName() const { return displayName_; }
    void setDisplayName(std::optional<std::string> value) { displayName_ = std::move(value); }
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    void setBundleIdentifier(std::optional<std::string> value) { bundleIdentifier_ = std::move(value); }
    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> value) { version_ = std::move(value); }
    const std::map<std::string, std::string>& iconFiles() const { return iconFiles_; }
    void setIconFiles(std::map<std::string, std::string> icons) { iconFiles_ = std::move(icons); }

    std::string description() const;

    std::string classNameForKeyedArchiver() const override { return "KWPluginMetadata"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

private:
    KWPluginMetadata() = default;

    int32_t ApiVersion_ = 1;
    std::optional<std::string> scheme_;
    std::optional<std::string> displayName_;
    std::optional<std::string> bundleIdentifier_;
    std::optional<std::string> version_;
    std::map<std::string, std::string> iconFiles_;
};

class KWDataArray final : public platform::NSCoding {
public:
    using Objects = std::vector<std::shared_ptr<const platform::NSCoding>>;

    // +[KWDataArray arrayWithObjectArray:]: archives each object in order.
    static std::shared_ptr<KWDataArray> arrayWithObjectArray(const Objects& objects);
    static std::shared_ptr<KWDataArray> initWithCoder(platform::NSKeyedUnarchiver& coder);

    // Each entry unarchived with the classes `allowed`; an empty pointer where an entry is
    // missing or cannot be read.
    std::vector<std::shared_ptr<platform::NSCoding>> objectArray(const std::set<std::string>& allowed) const;
    long count() const { return static_cast<long>(entries_.size()); }
    void addObject(const std::shared_ptr<const platform::NSCoding>& object);
    bool replaceObjectAtIndex(long index, const std::shared_ptr<const platform::NSCoding>& object);
    bool removeObjectAtIndex(long index);
    void removeAllObjects() { entries_.clear(); }

    std::string classNameForKeyedArchiver() const override { return "KWDataArray"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

private:
    KWDataArray() = default;
    static std::optional<std::string> archive(const std::shared_ptr<const platform::NSCoding>& object);

    std::vector<std::optional<std::string>> entries_;
};
