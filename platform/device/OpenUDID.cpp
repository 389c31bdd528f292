#include "platform/device/OpenUDID.h"

#include <openssl/rand.h>

#include "platform/device/Device.h"
#include "platform/device/PasteboardStore.h"

#include "base/Hex.h"

namespace platform {

namespace {

bool isIdentifier(const std::string& text)
{
    if (text.size() != 40)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::optional<std::string> storedValue(const PasteboardBoard& board)
{
    if (board.items.empty())
        return std::nullopt;
    auto found = board.items.front().find(OpenUDIDPasteboardType);
    if (found == board.items.front().end() || !isIdentifier(found->second))
        return std::nullopt;
    return found->second;
}

std::string freshIdentifier()
{
    unsigned char bytes[20];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    return base::hexEncode(bytes, base::HexCase::Lower);
}

} // namespace

std::string OpenUDID::value() { return valueOnDevice(*Device::current()); }

std::string OpenUDID::valueOnDevice(const Device& device)
{
    const auto& store = device.pasteboardStore();
    if (std::optional<PasteboardBoard> board = store->read(OpenUDIDPasteboardName))
        if (std::optional<std::string> stored = storedValue(*board))
            return *stored;
    // Made under the store's lock, so two applications asking at once agree on one value.
    std::string value;
    Result<PasteboardBoard> updated = store->update(OpenUDIDPasteboardName, true, [&](PasteboardBoard& board) {
        board.persistent = true;
        if (std::optional<std::string> stored = storedValue(board)) {
            value = *stored;
            return;
        }
        value = freshIdentifier();
        if (!value.empty()) {
            board.items = { PasteboardItem { { OpenUDIDPasteboardType, value } } };
            ++board.changeCount;
        }
    });
    return updated.hasValue() ? value : std::string();
}

} // namespace platform
