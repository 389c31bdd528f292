#pragma once

// The share side's named boards on the device's pasteboards, which KW reads after the share URL
// has opened it. Each board keeps one item under a type equal to its own name; opening it creates
// the pasteboard and marks it persistent. An object board holds the keyed archive of one object
// (or of a plain dictionary); a list board holds the archive of one `KWDataArray`.
//
// Everything on a board may have been written by another application, so reading takes the
// board's allow-list of classes and the 16 MiB bound; an unreadable item reads as none.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/NSKeyedArchiver.h"

namespace platform {
class UIPasteboard;
} // namespace platform

class KWPasteboard {
public:
    virtual ~KWPasteboard() = default;
    KWPasteboard(const KWPasteboard&) = delete;
    KWPasteboard& operator=(const KWPasteboard&) = delete;

    const std::string& name() const { return name_; }
    // Removes the item of the board's type from the named pasteboard and the general one.
    void clear();
    // Removes the representations of `type` from every item of `board`, and items left empty.
    // The channel of the login side clears what it has read the same way.
    static void removeType(const std::shared_ptr<platform::UIPasteboard>& board, const std::string& type);

    const std::set<std::string>& allowedClasses() const { return allowed_; }
    void setAllowedClasses(std::set<std::string> allowed) { allowed_ = std::move(allowed); }

protected:
    explicit KWPasteboard(std::string name)
        : name_(std::move(name))
    {
    }
    std::shared_ptr<platform::UIPasteboard> board() const;
    std::optional<std::string> read() const;
    void write(const std::string& bytes) const;

private:
    std::string name_;
    std::set<std::string> allowed_;
};

class KWObjectPasteboard final : public KWPasteboard {
public:
    // -[KWPasteboard initWithName:]
    static std::shared_ptr<KWObjectPasteboard> initWithName(std::string name);

    // An empty object writes nothing.
    void setObject(const std::shared_ptr<const platform::NSCoding>& object);
    void setObject(const nlohmann::json& dictionary);
    std::shared_ptr<platform::NSCoding> object() const;
    // The plain value on the board (a dictionary, a list, data, a text or a number).
    std::optional<nlohmann::json> plainObject() const;
    void setObjectByGeneralPastboard(const nlohmann::json& dictionary);
    std::optional<nlohmann::json> objectFromGeneralPastboard() const;

private:
    using KWPasteboard::KWPasteboard;
};

class KWArrayPasteboard final : public KWPasteboard {
public:
    using Objects = std::vector<std::shared_ptr<platform::NSCoding>>;

    static std::shared_ptr<KWArrayPasteboard> initWithName(std::string name);

    // Nothing when the board holds no readable list.
    std::optional<Objects> objectArray() const;
    void addObject(const std::shared_ptr<const platform::NSCoding>& object);
    void replaceObjectAtIndex(long index, const std::shared_ptr<const platform::NSCoding>& object);
    // Deliberately the list meaning: the entry goes and the rest stay; NO for an index outside
    // the list or a board without a readable list.
    bool removeObjectAtIndex(long index);

private:
    using KWPasteboard::KWPasteboard;
    std::shared_ptr<class KWDataArray> dataArray() const;
    void store(const class KWDataArray& array) const;
};
