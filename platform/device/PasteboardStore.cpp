#include "platform/device/PasteboardStore.h"

#include <openssl/evp.h>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/detail/DeviceFiles.h"
#include "platform/foundation/FileError.h"
#include "platform/foundation/NSLog.h"

#include "base/Hex.h"

namespace platform {

namespace {

constexpr char boardExtension[] = ".plist";
constexpr std::size_t longestEscapedName = 200;

bool isPlainNameCharacter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.';
}

// Readable and reversible for ordinary names; a digest for names too long for a file name.
std::string fileStemForName(const std::string& name)
{
    std::string escaped;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // A leading dot would hide the file or name "." and ".."; the lock file starts with one.
        if (isPlainNameCharacter(c) && !(i == 0 && c == '.')) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            base::appendHexByte(escaped, c, base::HexCase::Lower);
        }
    }
    if (escaped.size() <= longestEscapedName)
        return "pb-" + escaped;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(name.data(), name.size(), digest, &length, EVP_sha256(), nullptr);
    return "pbh-" + base::hexEncode(std::span<const std::uint8_t>(digest, length), base::HexCase::Lower);
}

nlohmann::json encodeBoard(const PasteboardBoard& board)
{
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : board.items) {
        nlohmann::json entry = nlohmann::json::object();
        for (const auto& [type, data] : item)
            entry[type] = nlohmann::json::binary(nlohmann::json::binary_t::container_type(data.begin(), data.end()));
        items.push_back(std::move(entry));
    }
    return { { "name", board.name }, { "persistent", board.persistent }, { "changeCount", board.changeCount },
        { "items", std::move(items) } };
}

std::optional<PasteboardBoard> decodeBoard(const std::string& bytes)
{
    Result<nlohmann::json> plist = NSPropertyListSerialization::propertyListWithData(bytes);
    if (!plist.hasValue() || !plist.value().is_object())
        return std::nullopt;
    const nlohmann::json& root = plist.value();
    PasteboardBoard board;
    if (!root.contains("name") || !root["name"].is_string())
        return std::nullopt;
    board.name = root["name"].get<std::string>();
    if (root.contains("persistent") && root["persistent"].is_boolean())
        board.persistent = root["persistent"].get<bool>();
    if (root.contains("changeCount") && root["changeCount"].is_number_integer())
        board.changeCount = root["changeCount"].get<long>();
    if (root.contains("items") && root["items"].is_array()) {
        for (const auto& entry : root["items"]) {
            if (!entry.is_object())
                return std::nullopt;
            PasteboardItem item;
            for (const auto& [type, data] : entry.items()) {
                if (!data.is_binary())
                    return std::nullopt;
                const auto& bytes = data.get_binary();
                item[type] = std::string(bytes.begin(), bytes.end());
            }
            board.items.push_back(std::move(item));
        }
    }
    return board;
}

} // namespace

std::shared_ptr<PasteboardStore> PasteboardStore::create(std::filesystem::path directory)
{
    return std::shared_ptr<PasteboardStore>(new PasteboardStore(std::move(directory)));
}

std::filesystem::path PasteboardStore::fileForName(const std::string& name) const
{
    return directory_ / (fileStemForName(name) + boardExtension);
}

std::optional<PasteboardBoard> PasteboardStore::read(const std::string& name) const
{
    if (name.empty())
        return std::nullopt;
    Result<std::optional<std::string>> bytes = detail::readFileIfPresent(fileForName(name));
    if (bytes.hasError() || !bytes.value())
        return std::nullopt;
    std::optional<PasteboardBoard> board = decodeBoard(*bytes.value());
    if (!board || board->name != name) {
        PasteboardBoard empty;
        empty.name = name;
        return empty;
    }
    return board;
}

bool PasteboardStore::exists(const std::string& name) const
{
    std::error_code error;
    return !name.empty() && std::filesystem::exists(fileForName(name), error);
}

Result<PasteboardBoard> PasteboardStore::update(const std::string& name, bool create,
    const std::function<void(PasteboardBoard&)>& change)
{
    if (name.empty())
        return NSError::errorWithDomain(NSCocoaErrorDomain, NSFileNoSuchFileError,
            { { NSLocalizedDescriptionKey, "a pasteboard needs a name" } });
    if (Result<void> made = detail::createDirectories(directory_); made.hasError())
        return made.error();
    Result<detail::FileLock> lock = detail::FileLock::acquire(directory_ / ".lock");
    if (lock.hasError())
        return lock.error();
    std::optional<PasteboardBoard> board = read(name);
    if (!board) {
        if (!create)
            return NSError::errorWithDomain(NSCocoaErrorDomain, NSFileNoSuchFileError,
                { { NSLocalizedDescriptionKey, "no pasteboard named " + name } });
        board = PasteboardBoard { name, false, 0, {} };
    }
    change(*board);
    Result<std::string> bytes
        = NSPropertyListSerialization::dataWithPropertyList(encodeBoard(*board), NSPropertyListBinaryFormat_v1_0);
    if (bytes.hasError())
        return bytes.error();
    if (Result<void> written = detail::writeFileAtomically(fileForName(name), bytes.value()); written.hasError()) {
        NSLog("UIPasteboard: cannot write %@: %@", name, written.error().localizedDescription());
        return written.error();
    }
    return std::move(*board);
}

Result<void> PasteboardStore::remove(const std::string& name)
{
    if (name.empty())
        return Result<void>::success();
    Result<detail::FileLock> lock = detail::FileLock::acquire(directory_ / ".lock");
    if (lock.hasError())
        return lock.error();
    std::error_code error;
    std::filesystem::remove(fileForName(name), error);
    if (error)
        return NSError::errorWithDomain(NSPOSIXErrorDomain, error.value(),
            { { NSLocalizedDescriptionKey, error.message() } });
    return Result<void>::success();
}

std::vector<PasteboardBoard> PasteboardStore::allBoards() const
{
    std::vector<PasteboardBoard> boards;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory_, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != boardExtension || path.filename().string().rfind("pb", 0) != 0)
            continue;
        Result<std::optional<std::string>> bytes = detail::readFileIfPresent(path);
        if (bytes.hasError() || !bytes.value())
            continue;
        if (std::optional<PasteboardBoard> board = decodeBoard(*bytes.value()))
            boards.push_back(std::move(*board));
    }
    return boards;
}

void PasteboardStore::removeNonPersistentBoards()
{
    for (const PasteboardBoard& board : allBoards()) {
        if (!board.persistent)
            (void)remove(board.name);
    }
}

} // namespace platform
