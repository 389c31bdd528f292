/*
 * Builds notices and system messages, maps them to reply keys, names their local table and picks
 * the list icon for a notice kind.
 */
#include "Common/models/MsgModel.h"

std::shared_ptr<MsgModel> MsgModel::create() { return std::shared_ptr<MsgModel>(new MsgModel()); }

const std::vector<platform::MTLProperty<MsgModel>>& MsgModel::properties()
{
    static const std::vector<platform::MTLProperty<MsgModel>> table {
        { "noticeTitle", &MsgModel::noticeTitle_ },
        { "txtContent", &MsgModel::txtContent_ },
        { "noticeContent", &MsgModel::noticeContent_ },
        { "imageUrl", &MsgModel::imageUrl_ },
        { "publishTime", &MsgModel::publishTime_ },
        { "isTop", &MsgModel::isTop_ },
        { "noticeType", &MsgModel::noticeType_ },
        { "messageID", &MsgModel::messageID_ },
        { "recordTime", &MsgModel::recordTime_ },
        { "messageType", &MsgModel::messageType_ },
        { "unreadMessage", &MsgModel::unreadMessage_ },
        { "appertainUser", &MsgModel::appertainUser_ },
    };
    return table;
}

const std::map<std::string, std::string>& MsgModel::JSONKeyPathsByPropertyKey()
{
    // messageID reads the reply key id; recordTime, messageType, unreadMessage and appertainUser
    // have no key in this map.
    static const std::map<std::string, std::string> keys {
        { "noticeTitle", "noticeTitle" },
        { "txtContent", "txtContent" },
        { "imageUrl", "imageUrl" },
        { "publishTime", "publishTime" },
        { "isTop", "isTop" },
        { "noticeType", "noticeType" },
        { "messageID", "id" },
    };
    return keys;
}

std::string MsgModel::getTableName() { return "MsgTable"; }

// Rows are keyed by the integer message id, which a model from create holds as 0 until it is set.
std::string MsgModel::getPrimaryKey() { return "messageID"; }

int MsgModel::getTableVersion() { return 1; }

std::optional<std::string> MsgModel::noticeIconName(std::int32_t noticeType)
{
    switch (noticeType) {
    case 1:
        return "notice_icon";
    case 2:
        return "broadcastmessage_icon";
    case 3:
        return "sale_icon";
    case 4:
        return "dynamic_icon";
    default:
        // Unknown kinds, including the default 0, give nullopt rather than an empty name, so a
        // caller can test for no icon.
        return std::nullopt;
    }
}
