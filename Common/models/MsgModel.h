#pragma once

// One notice or system message; a row of the local table "MsgTable", kept by the message store,
// one row per notice identifier for all accounts of the device (`appertainUser` tells them apart).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/libs/MTLModel.h"

class MsgModel : public platform::MTLModel {
public:
    static std::shared_ptr<MsgModel> create();

    // MTLJSONSerializing: the properties in declared order and the reply key of each mapped one.
    static const std::vector<platform::MTLProperty<MsgModel>>& properties();
    static const std::map<std::string, std::string>& JSONKeyPathsByPropertyKey();

    // The row of "MsgTable" (LKDBHelper).
    static std::string getTableName();
    static std::string getPrimaryKey();
    static int getTableVersion();

    // The message list's icon for a notice kind: 1 "notice_icon", 2 "broadcastmessage_icon",
    // 3 "sale_icon", 4 "dynamic_icon"; none for other kinds.
    static std::optional<std::string> noticeIconName(std::int32_t noticeType);

    const std::optional<std::string>& noticeTitle() const { return noticeTitle_; }
    void setNoticeTitle(std::optional<std::string> noticeTitle) { noticeTitle_ = std::move(noticeTitle); }
    // Text of the message.
    const std::optional<std::string>& txtContent() const { return txtContent_; }
    void setTxtContent(std::optional<std::string> txtContent) { txtContent_ = std::move(txtContent); }
    // Filled only from a reply key of its own name; nothing else sets or reads it.
    const std::optional<std::string>& noticeContent() const { return noticeContent_; }
    void setNoticeContent(std::optional<std::string> noticeContent) { noticeContent_ = std::move(noticeContent); }
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> imageUrl) { imageUrl_ = std::move(imageUrl); }
    // Publishing time as text, "yyyy-MM-dd HH:mm" (its text order is its time order).
    const std::optional<std::string>& publishTime() const { return publishTime_; }
    void setPublishTime(std::optional<std::string> publishTime) { publishTime_ = std::move(publishTime); }
    // Non-zero: pinned at the top of its list.
    std::int32_t isTop() const { return isTop_; }
    void setIsTop(std::int32_t isTop) { isTop_ = isTop; }
    // Kind given by the service: 1 notice, 2 broadcast message, 3 sale, 4 dynamic news.
    std::int32_t noticeType() const { return noticeType_; }
    void setNoticeType(std::int32_t noticeType) { noticeType_ = noticeType; }
    // Message id; primary key of the table.
    std::int32_t messageID() const { return messageID_; }
    void setMessageID(std::int32_t messageID) { messageID_ = messageID; }
    // Seconds since 1970 at which the store wrote the row.
    double recordTime() const { return recordTime_; }
    void setRecordTime(double recordTime) { recordTime_ = recordTime; }
    // The list: 1 announcements, 2 system messages.
    std::int32_t messageType() const { return messageType_; }
    void setMessageType(std::int32_t messageType) { messageType_ = messageType; }
    // Set while unread.
    bool unreadMessage() const { return unreadMessage_; }
    void setUnreadMessage(bool unreadMessage) { unreadMessage_ = unreadMessage; }
    // Account that owns the row.
    const std::optional<std::string>& appertainUser() const { return appertainUser_; }
    void setAppertainUser(std::optional<std::string> appertainUser) { appertainUser_ = std::move(appertainUser); }

private:
    MsgModel() = default;

    std::optional<std::string> noticeTitle_;
    std::optional<std::string> txtContent_;
    std::optional<std::string> noticeContent_;
    std::optional<std::string> imageUrl_;
    std::optional<std::string> publishTime_;
    std::int32_t isTop_ = 0;
    std::int32_t noticeType_ = 0;
    std::int32_t messageID_ = 0;
    double recordTime_ = 0;
    std::int32_t messageType_ = 0;
    bool unreadMessage_ = false;
    std::optional<std::string> appertainUser_;
};
