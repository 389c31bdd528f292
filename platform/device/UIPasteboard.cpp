#include "platform/device/UIPasteboard.h"

#include "platform/device/Device.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/Utf8.h"

namespace platform {

namespace {

bool isTextType(const std::string& type)
{
    return type == kUTTypeUTF8PlainText || type == kUTTypePlainText || type == kUTTypeText;
}

const std::string* firstRepresentation(const PasteboardBoard& board, const std::string& type)
{
    if (board.items.empty())
        return nullptr;
    auto found = board.items.front().find(type);
    return found == board.items.front().end() ? nullptr : &found->second;
}

} // namespace

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard()
{
    return generalPasteboardOnDevice(*Device::current());
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithName(const std::string& name, bool create)
{
    return pasteboardWithNameOnDevice(*Device::current(), name, create);
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithUniqueName()
{
    return pasteboardWithUniqueNameOnDevice(*Device::current());
}

void UIPasteboard::removePasteboardWithName(const std::string& name)
{
    removePasteboardWithNameOnDevice(*Device::current(), name);
}

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboardOnDevice(const Device& device)
{
    return open(device.pasteboardStore(), UIPasteboardNameGeneral, true, true);
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithNameOnDevice(const Device& device, const std::string& name,
    bool create)
{
    if (name == UIPasteboardNameGeneral)
        return generalPasteboardOnDevice(device);
    return open(device.pasteboardStore(), name, create, false);
}

std::shared_ptr<UIPasteboard> UIPasteboard::pasteboardWithUniqueNameOnDevice(const Device& device)
{
    for (;;) {
        std::string name = "fieldlark.pasteboard.unique." + NSUUID().UUIDString();
        if (!device.pasteboardStore()->exists(name))
            return open(device.pasteboardStore(), name, true, false);
    }
}

void UIPasteboard::removePasteboardWithNameOnDevice(const Device& device, const std::string& name)
{
    // The general pasteboard cannot be removed; the platform ignores the request.
    if (name == UIPasteboardNameGeneral)
        return;
    (void)device.pasteboardStore()->remove(name);
}

std::shared_ptr<UIPasteboard> UIPasteboard::open(std::shared_ptr<PasteboardStore> store, const std::string& name,
    bool create, bool persistentWhenMade)
{
    if (name.empty() || !store)
        return nullptr;
    if (!store->exists(name)) {
        if (!create)
            return nullptr;
        Result<PasteboardBoard> made
            = store->update(name, true, [&](PasteboardBoard& board) { board.persistent |= persistentWhenMade; });
        if (made.hasError())
            return nullptr;
    }
    return std::shared_ptr<UIPasteboard>(new UIPasteboard(std::move(store), name));
}

PasteboardBoard UIPasteboard::board() const
{
    if (std::optional<PasteboardBoard> stored = store_->read(name_))
        return std::move(*stored);
    return PasteboardBoard { name_, name_ == UIPasteboardNameGeneral, 0, {} };
}

void UIPasteboard::change(const std::function<void(PasteboardBoard&)>& edit)
{
    // A board removed since this handle was made comes back on the next write, as a fresh one.
    (void)store_->update(name_, true, [&](PasteboardBoard& board) {
        if (name_ == UIPasteboardNameGeneral)
            board.persistent = true;
        edit(board);
    });
}

void UIPasteboard::replaceItems(std::vector<PasteboardItem> items)
{
    change([&](PasteboardBoard& board) {
        board.items = std::move(items);
        ++board.changeCount;
    });
}

bool UIPasteboard::isPersistent() const { return board().persistent; }

void UIPasteboard::setPersistent(bool persistent)
{
    change([&](PasteboardBoard& board) { board.persistent = persistent || name_ == UIPasteboardNameGeneral; });
}

long UIPasteboard::changeCount() const { return board().changeCount; }

std::vector<std::string> UIPasteboard::pasteboardTypes() const
{
    std::vector<std::string> types;
    PasteboardBoard current = board();
    if (!current.items.empty())
        for (const auto& entry : current.items.front())
            types.push_back(entry.first);
    return types;
}

bool UIPasteboard::containsPasteboardTypes(const std::vector<std::string>& types) const
{
    PasteboardBoard current = board();
    for (const auto& type : types)
        if (firstRepresentation(current, type))
            return true;
    return false;
}

std::optional<std::string> UIPasteboard::dataForPasteboardType(const std::string& pasteboardType) const
{
    PasteboardBoard current = board();
    if (const std::string* data = firstRepresentation(current, pasteboardType))
        return *data;
    return std::nullopt;
}

void UIPasteboard::setData(const std::string& data, const std::string& pasteboardType)
{
    if (pasteboardType.empty())
        return;
    replaceItems({ PasteboardItem { { pasteboardType, data } } });
}

std::optional<nlohmann::json> UIPasteboard::valueForPasteboardType(const std::string& pasteboardType) const
{
    std::optional<std::string> data = dataForPasteboardType(pasteboardType);
    if (!data)
        return std::nullopt;
    if (isTextType(pasteboardType) && detail::isValidUtf8(*data))
        return nlohmann::json(*data);
    if (Result<nlohmann::json> plist = NSPropertyListSerialization::propertyListWithData(*data); plist.hasValue())
        return std::move(plist).value();
    return nlohmann::json::binary(nlohmann::json::binary_t::container_type(data->begin(), data->end()));
}

void UIPasteboard::setValue(const nlohmann::json& value, const std::string& pasteboardType)
{
    if (value.is_string()) {
        setData(value.get<std::string>(), pasteboardType);
    } else if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        setData(std::string(bytes.begin(), bytes.end()), pasteboardType);
    } else {
        Result<std::string> plist
            = NSPropertyListSerialization::dataWithPropertyList(value, NSPropertyListBinaryFormat_v1_0);
        if (plist.hasValue())
            setData(plist.value(), pasteboardType);
    }
}

long UIPasteboard::numberOfItems() const { return static_cast<long>(board().items.size()); }

std::vector<PasteboardItem> UIPasteboard::items() const { return board().items; }

void UIPasteboard::setItems(std::vector<PasteboardItem> items) { replaceItems(std::move(items)); }

void UIPasteboard::addItems(std::vector<PasteboardItem> items)
{
    change([&](PasteboardBoard& board) {
        for (auto& item : items)
            board.items.push_back(std::move(item));
        ++board.changeCount;
    });
}

std::optional<std::string> UIPasteboard::string() const
{
    PasteboardBoard current = board();
    for (const char* type : { kUTTypeUTF8PlainText, kUTTypePlainText, kUTTypeText })
        if (const std::string* data = firstRepresentation(current, type); data && detail::isValidUtf8(*data))
            return *data;
    return std::nullopt;
}

void UIPasteboard::setString(const std::string& text) { setData(text, kUTTypeUTF8PlainText); }

std::optional<Bitmap> UIPasteboard::image() const
{
    PasteboardBoard current = board();
    if (const std::string* png = firstRepresentation(current, kUTTypePNG))
        if (Result<Bitmap> decoded = PNGImageCodec::decode(*png); decoded.hasValue())
            return std::move(decoded).value();
    if (const std::string* jpeg = firstRepresentation(current, kUTTypeJPEG))
        if (Result<Bitmap> decoded = JPEGImageCodec::decode(*jpeg); decoded.hasValue())
            return std::move(decoded).value();
    return std::nullopt;
}

void UIPasteboard::setImage(const Bitmap& image)
{
    Result<std::string> png = PNGImageCodec::encode(image);
    if (png.hasValue())
        setData(png.value(), kUTTypePNG);
}

} // namespace platform
