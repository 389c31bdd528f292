#pragma once

// A share message: which way it goes and what it is (`type`, the message types of the dispatch:
// 1 to 8) with the share object it carries. It may name the background task that has worked on
// it (not owned), so that the dispatch does not fetch its preview twice.
//
// The archivable classes of the share side write the keys and class names that KW reads:
// `KWApiObjectCoderImpl` wraps one share object, `KWApiMessage` holds its type and the archive of
// the wrapped object, `KWApiAdItem` is an advertisement. `registerKWApiArchiveClasses` teaches
// the platform's unarchiver to read them (and the pasteboard records of KWApiDatastore.h); it is
// a table of code, registered once per program.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/NSKeyedUnarchiver.h"

class KWApiObject;
class KWApiTask;

enum KWApiMessageType : uint32_t {
    KWApiMessageTypeShowMessageFromKW = 1,
    KWApiMessageTypeResponseToShowMessage = 2,
    KWApiMessageTypeGetMessageFromKW = 3,
    KWApiMessageTypeResponseToGetMessage = 4,
    KWApiMessageTypeSendMessageToKW = 5,
    KWApiMessageTypeResponseFromKW = 6,
    KWApiMessageTypeSendMessageToKWOrchard = 7,
    KWApiMessageTypeSendMessageToKWGroupTribe = 8,
};

void registerKWApiArchiveClasses();

// Archives of the share side are bounded as the boards are: 16 MiB.
inline constexpr std::size_t kKWApiArchiveMaxBytes = 16u << 20;

class KWApiObjectCoderImpl final : public platform::NSCoding {
public:
    // -[KWApiObjectCoderImpl initWithObject:]
    static std::shared_ptr<KWApiObjectCoderImpl> initWithObject(std::shared_ptr<KWApiObject> object);
    // -[KWApiObjectCoderImpl initWithCoder:]: the wrapper is answered even when the class name is
    // unknown (then with no object).
    static std::shared_ptr<KWApiObjectCoderImpl> initWithCoder(platform::NSKeyedUnarchiver& coder);

    const std::shared_ptr<KWApiObject>& obj() const { return obj_; }

    std::string classNameForKeyedArchiver() const override { return "KWApiObjectCoderImpl"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

    // The archived class name of an object (the first "is a" test that holds).
    static std::string archivedClassName(const KWApiObject& object);

private:
    KWApiObjectCoderImpl() = default;
    std::shared_ptr<KWApiObject> obj_;
};

class KWApiMessage final : public platform::NSCoding {
public:
    // +[KWApiMessage messageWithObject:] (type 5) and +[KWApiMessage messageWithObject:andType:]
    static std::shared_ptr<KWApiMessage> messageWithObject(std::shared_ptr<KWApiObject> object,
        uint32_t type = KWApiMessageTypeSendMessageToKW);
    static std::shared_ptr<KWApiMessage> initWithCoder(platform::NSKeyedUnarchiver& coder);

    uint32_t type() const { return type_; }
    void setType(uint32_t type) { type_ = type; }
    const std::shared_ptr<KWApiObject>& object() const { return object_; }
    void setObject(std::shared_ptr<KWApiObject> object) { object_ = std::move(object); }

    void setAssociatedTask(std::weak_ptr<KWApiTask> task) { associatedTask_ = std::move(task); }
    // A task was named, whether or not it still lives: the repeated pass must not fetch again.
    bool isAssociatedWithTask() const { return associated_ || !associatedTask_.expired(); }
    void markAssociatedWithTask() { associated_ = true; }

    std::string classNameForKeyedArchiver() const override { return "KWApiMessage"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

private:
    KWApiMessage() = default;

    uint32_t type_ = 0;
    std::shared_ptr<KWApiObject> object_;
    std::weak_ptr<KWApiTask> associatedTask_;
    bool associated_ = false;
};

class KWApiAdItem final : public platform::NSCoding {
public:
    static std::shared_ptr<KWApiAdItem> create() { return std::shared_ptr<KWApiAdItem>(new KWApiAdItem()); }
    static std::shared_ptr<KWApiAdItem> initWithCoder(platform::NSKeyedUnarchiver& coder);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> value) { title_ = std::move(value); }
    const std::optional<std::string>& description() const { return description_; }
    void setDescription(std::optional<std::string> value) { description_ = std::move(value); }
    const std::optional<std::string>& imageData() const { return imageData_; }
    void setImageData(std::optional<std::string> value) { imageData_ = std::move(value); }
    const std::optional<std::string>& target() const { return target_; }
    void setTarget(std::optional<std::string> value) { target_ = std::move(value); }

    std::string classNameForKeyedArchiver() const override { return "KWApiAdItem"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;

private:
    KWApiAdItem() = default;
    std::optional<std::string> title_;
    std::optional<std::string> description_;
    std::optional<std::string> imageData_;
    std::optional<std::string> target_;
};
