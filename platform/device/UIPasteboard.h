#pragma once

// The platform's pasteboards: the general pasteboard and named ones, each holding a list of items
// whose representations are keyed by type. A UIPasteboard is a handle on a board of the current
// device's PasteboardStore (see Device): it keeps no contents of its own, so every read sees what
// any application — in this process or another — last wrote, and every write replaces the file
// atomically and adds one to the board's change count.
//
// Texts go under "public.utf8-plain-text" and images as PNG bytes under "public.png". Writing one
// representation (`setData`, `setValue`, `setString`, `setImage`) replaces all items with one
// item holding it, as the platform does; readers look at the first item only.
//
//   UIPasteboard::generalPasteboard()->setString(link);
//   auto board = UIPasteboard::pasteboardWithName("natter_register", true);
//   board->setPersistent(true);
//   board->setData(plistBytes, "content");

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/Bitmap.h"
#include "platform/device/Forward.h"
#include "platform/device/PasteboardStore.h"
#include "platform/device/UTCoreTypes.h"

namespace platform {

inline constexpr char UIPasteboardNameGeneral[] = "fieldlark.pasteboard.general";

class UIPasteboard {
public:
    // The boards of the current device.
    static std::shared_ptr<UIPasteboard> generalPasteboard();
    // With `create` false, nothing when no board of that name exists. An empty name gives nothing.
    static std::shared_ptr<UIPasteboard> pasteboardWithName(const std::string& name, bool create);
    // A new board under a name no other board has.
    static std::shared_ptr<UIPasteboard> pasteboardWithUniqueName();
    static void removePasteboardWithName(const std::string& name);

    // The same on a given device: the simulator, and tests playing a second process on the same
    // device directory.
    static std::shared_ptr<UIPasteboard> generalPasteboardOnDevice(const Device& device);
    static std::shared_ptr<UIPasteboard> pasteboardWithNameOnDevice(const Device& device, const std::string& name,
        bool create);
    static std::shared_ptr<UIPasteboard> pasteboardWithUniqueNameOnDevice(const Device& device);
    static void removePasteboardWithNameOnDevice(const Device& device, const std::string& name);

    UIPasteboard(const UIPasteboard&) = delete;
    UIPasteboard& operator=(const UIPasteboard&) = delete;

    const std::string& name() const { return name_; }
    bool isPersistent() const;
    void setPersistent(bool persistent);
    long changeCount() const;

    // Types of the first item, in sorted order.
    std::vector<std::string> pasteboardTypes() const;
    // Whether the first item holds any of the types.
    bool containsPasteboardTypes(const std::vector<std::string>& types) const;

    std::optional<std::string> dataForPasteboardType(const std::string& pasteboardType) const;
    void setData(const std::string& data, const std::string& pasteboardType);

    // Texts under a text type read as strings; other data reads as the property list it holds,
    // or as binary when it holds none. Writing: a string is stored as its UTF-8 bytes, binary as
    // itself, anything else as a binary property list; a value with no such form (null) changes
    // nothing.
    std::optional<nlohmann::json> valueForPasteboardType(const std::string& pasteboardType) const;
    void setValue(const nlohmann::json& value, const std::string& pasteboardType);

    long numberOfItems() const;
    std::vector<PasteboardItem> items() const;
    void setItems(std::vector<PasteboardItem> items);
    void addItems(std::vector<PasteboardItem> items);

    std::optional<std::string> string() const;
    void setString(const std::string& text);
    std::optional<Bitmap> image() const;
    // Stores the PNG bytes of the image; an empty image changes nothing.
    void setImage(const Bitmap& image);

private:
    UIPasteboard(std::shared_ptr<PasteboardStore> store, std::string name)
        : store_(std::move(store))
        , name_(std::move(name))
    {
    }
    static std::shared_ptr<UIPasteboard> open(std::shared_ptr<PasteboardStore> store, const std::string& name,
        bool create, bool persistentWhenMade);
    PasteboardBoard board() const;
    void change(const std::function<void(PasteboardBoard&)>& edit);
    void replaceItems(std::vector<PasteboardItem> items);

    std::shared_ptr<PasteboardStore> store_;
    std::string name_;
};

} // namespace platform
