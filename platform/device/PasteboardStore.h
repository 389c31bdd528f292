#pragma once

// The device's pasteboard server: every pasteboard of the device as one file under
// <deviceDir>/pasteboards/, so applications in other processes see the same boards. UIPasteboard
// objects are thin handles that read their board afresh on every access and change it through
// `update`, which holds the store's lock across the read, the change and the atomic write.
//
// Board file (<percent-escaped name>.plist, a binary property list):
//   { "name": <text>, "persistent": <bool>, "changeCount": <integer>,
//     "items": [ { <type>: <data>, ... }, ... ] }
// A board file that cannot be read counts as an empty board, and the next change replaces it:
// a pasteboard holds only what was last put on it, so nothing else is lost.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"

namespace platform {

// One pasteboard item: its representations by type (a UTI such as "public.png").
using PasteboardItem = std::map<std::string, std::string>;

struct PasteboardBoard {
    std::string name;
    bool persistent = false;
    long changeCount = 0;
    std::vector<PasteboardItem> items;
};

class PasteboardStore {
public:
    static std::shared_ptr<PasteboardStore> create(std::filesystem::path directory);

    PasteboardStore(const PasteboardStore&) = delete;
    PasteboardStore& operator=(const PasteboardStore&) = delete;

    const std::filesystem::path& directory() const { return directory_; }

    // The board as stored; nothing when it does not exist.
    std::optional<PasteboardBoard> read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Runs `change` on the board (made first, not persistent, when missing and `create` says so)
    // under the store's lock and writes the result. Fails when the board is missing and may not be
    // made, or when the file cannot be written; the stored board is then unchanged.
    Result<PasteboardBoard> update(const std::string& name, bool create,
        const std::function<void(PasteboardBoard&)>& change);
    Result<void> remove(const std::string& name);
    // Every board whose file reads; unreadable files are left where they are.
    std::vector<PasteboardBoard> allBoards() const;
    // Drops the boards that are not persistent, as a restart of the device does.
    void removeNonPersistentBoards();

    std::filesystem::path fileForName(const std::string& name) const;

private:
    explicit PasteboardStore(std::filesystem::path directory)
        : directory_(std::move(directory))
    {
    }

    std::filesystem::path directory_;
};

} // namespace platform
