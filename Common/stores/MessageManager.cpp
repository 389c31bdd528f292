#include "Common/stores/MessageManager.h"

#include <charconv>
#include <set>

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/HVKRequestSetup.h"
#include "Common/stores/StoreDates.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/AFHTTPRequestSerializer.h"
#include "platform/libs/AFHTTPSessionManager.h"
#include "platform/libs/MTLJSONAdapter.h"

// One poll: the lists asked from one query time, for one login.
class MessagePoll {
public:
    std::uint64_t login = 0;
    std::set<long> asked;
    std::set<long> read;
    std::optional<long long> queryTime;
};

namespace {

// A whole number read from a JSON number or a decimal text; nothing for anything else.
std::optional<long long> wholeNumber(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return value.get<long long>();
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return number;
}

bool isAlwaysRestored(long noticeType) { return noticeType == 1 || noticeType == 3 || noticeType == 4; }

} // namespace

std::shared_ptr<MessageManager> MessageManager::sharedMessageManager()
{
    return platform::ApplicationContext::current()->shared<MessageManager>(
        [] { return std::shared_ptr<MessageManager>(new MessageManager()); });
}

MessageManager::MessageManager()
    : table_([](const MsgModel&) { return true; })
{
}

MessageManager::~MessageManager()
{
    if (requestTimer_)
        requestTimer_->invalidate();
}

void MessageManager::initMessageData()
{
    appDel_ = AppDelegateInterface::shared();
    {
        std::lock_guard lock(writeMutex_);
        userAccount_ = CFunction::getUserAccount();
    }
    ++login_;
    initDB();
    if (!userAccount_ || userAccount_->empty()) {
        // Nobody to poll for: the store stays closed and any earlier polling stops.
        stopMessageRequest();
        return;
    }
    startMessageRequest();
}

void MessageManager::initDB()
{
    {
        std::lock_guard lock(writeMutex_);
        table_.open(userAccount_);
    }
    // The purge runs on a background queue and may outlive this store: it judges by the store
    // time taken now.
    table_.purge([now = getCurrentTime()](const MsgModel& row) {
        return now - StoreDates::secondsFromMinuteText(row.publishTime()) > kAgeLimit;
    });
}

void MessageManager::startMessageRequest()
{
    requestMessageData();
    if (requestTimer_)
        return;
    // The timer holds the store as its target until the polling stops or the process ends.
    requestTimer_ = platform::NSTimer::scheduledTimerWithTimeInterval(kPollInterval, shared_from_this(),
        platform::bindWeak(weak_from_this(),
            [](MessageManager& self, platform::NSTimer&) { self.requestMessageData(); }),
        true);
}

void MessageManager::requestMessageData() { sendPoll({ 1, 2 }); }

void MessageManager::requestMessageWithType(long type) { sendPoll({ type }); }

void MessageManager::stopMessageRequest()
{
    if (requestTimer_)
        requestTimer_->invalidate();
    requestTimer_.reset();
}

void MessageManager::sendPoll(const std::vector<long>& types)
{
    if (!session_)
        session_ = platform::AFHTTPSessionManager::manager();
    auto poll = std::make_shared<MessagePoll>();
    poll->login = login_;
    poll->asked.insert(types.begin(), types.end());
    const std::string since = CurrentServerTimeManager::sharedCurrentServerTimeManager()->getMessageLastRequestTime();
    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    const auto& serializer = session_->requestSerializer();
    serializer->setValue(defaults->stringForKey("pin"), "pin");
    serializer->setValue(defaults->stringForKey("tgt"), "tgt");
    for (const long type : types) {
        const auto setup = DeliveryNetAPI::getNoticeListWithNoticeType(type == 2 ? "2" : "1", since);
        ++pollRequestsInFlight_;
        // The blocks keep the store: a reply after a logout is still stored for its own user.
        session_->GET(
            setup->fullURL().value_or(""), setup->mergedParameters(),
            [self = shared_from_this(), poll, type](const auto&, const std::optional<std::string>& body) {
                self->pollAnswered(poll, type, body);
            },
            [self = shared_from_this()](const auto&, const platform::NSError& error) {
                --self->pollRequestsInFlight_;
                platform::NSLog("message error = '%@'", error.localizedDescription());
            });
    }
}

void MessageManager::pollAnswered(const std::shared_ptr<MessagePoll>& poll, long type, std::optional<std::string> body)
{
    if (poll->login != login_) {
        --pollRequestsInFlight_;
        platform::NSLog("message reply of an earlier login dropped");
        return;
    }
    // A reply may carry thousands of notices: they are decoded and stored on the layer's
    // background queue in one transaction, so the screen stays answerable meanwhile and a process
    // killed while storing keeps the whole reply or none of it. The rows belong to the account and
    // the store time of now.
    auto outcome = std::make_shared<StoredNotices>();
    ++pollRepliesStoring_;
    table_.writeInTransactionAsync([outcome, body = std::move(body), type, now = getCurrentTime(),
                                       account = userAccount_](LocalTable<MsgModel>::Writer&
                                           writer) { return storeReply(writer, body, type, now, account, *outcome); },
        // The main-queue half holds the store weakly: once the process has ended nothing runs.
        [weak = weak_from_this(), poll, type, outcome](bool committed) {
            platform::DispatchQueue::mainQueue()->async(
                platform::bindWeak(weak, [poll, type, outcome, committed](MessageManager& self) {
                    self.pollStored(*poll, type, committed ? outcome->queryTime : std::nullopt, outcome->refusal);
                }));
        });
}

bool MessageManager::storeReply(LocalTable<MsgModel>::Writer& writer, const std::optional<std::string>& body, long type,
    double now, const std::optional<std::string>& account, StoredNotices& outcome)
{
    const nlohmann::json reply = nlohmann::json::parse(body.value_or(""), nullptr, false);
    const std::optional<nlohmann::json> data = HVKReplyEnvelope::dataDictionary(reply);
    const std::optional<long long> queryTime
        = data && data->contains("queryTime") ? wholeNumber((*data)["queryTime"]) : std::nullopt;
    if (!HVKReplyEnvelope::isSuccess(reply) || !queryTime || !data->contains("notices")
        || !(*data)["notices"].is_array()) {
        outcome.refusal = body.value_or("(no body)").substr(0, 200);
        return false;
    }
    for (const nlohmann::json& notice : (*data)["notices"]) {
        // A notice without a readable identifier cannot be told apart from another.
        if (!notice.is_object() || !notice.contains("id") || !wholeNumber(notice["id"]))
            continue;
        const std::shared_ptr<MsgModel> row = platform::MTLJSONAdapter::modelOfClass<MsgModel>(notice);
        if (!row)
            continue;
        row->setMessageType(static_cast<int>(type));
        if (row->noticeType() == 2)
            row->setMessageType(2);
        if (row->noticeType() == 11 || row->noticeType() == 12)
            continue;
        if (writer.exists(*row) && !isAlwaysRestored(row->noticeType()))
            continue;
        row->setUnreadMessage(true);
        row->setAppertainUser(account);
        row->setRecordTime(now);
        if (now - dateFromString(row->publishTime()) > kAgeLimit)
            continue;
        writer.store(*row);
    }
    outcome.queryTime = queryTime;
    return true;
}

void MessageManager::pollStored(MessagePoll& poll, long type, std::optional<long long> queryTime,
    const std::string& refusal)
{
    --pollRequestsInFlight_;
    --pollRepliesStoring_;
    if (!queryTime) {
        platform::NSLog("message reply refused: %@", refusal);
        return;
    }
    // A login while the rows were stored: they stay with their own user, whose query time and
    // badge are no longer the ones on show.
    if (poll.login != login_)
        return;
    poll.read.insert(type);
    poll.queryTime = queryTime;
    if (poll.read == poll.asked) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", *poll.queryTime);
        CurrentServerTimeManager::sharedCurrentServerTimeManager()->setMessageLastRequestTime(std::string(text));
    }
    // After a logout the badge belongs to nobody.
    if (!isPolling())
        return;
    if (const auto app = appDel_.lock())
        app->showUnreadMessage(getUnreadMessageNumber());
}

void MessageManager::insertMsgModel(const std::shared_ptr<MsgModel>& row)
{
    if (!row)
        return;
    row->setRecordTime(getCurrentTime());
    updateDBMsgModel(row);
}

void MessageManager::updateMsgModel(const std::shared_ptr<MsgModel>& row)
{
    write(row, AgeGuard::No, AccountCheck::SameAccount);
}

void MessageManager::updateDBMsgModel(const std::shared_ptr<MsgModel>& row)
{
    write(row, AgeGuard::Yes, AccountCheck::AnyAccount);
}

void MessageManager::write(const std::shared_ptr<MsgModel>& row, AgeGuard ageGuard, AccountCheck accountCheck)
{
    if (!row)
        return;
    std::lock_guard lock(writeMutex_);
    if (!table_.isOpen())
        return;
    // A row read for another account would move to this one by its message id.
    if (accountCheck == AccountCheck::SameAccount && row->appertainUser() && row->appertainUser() != userAccount_)
        return;
    row->setAppertainUser(userAccount_);
    table_.store(*row, ageGuard == AgeGuard::Yes && isOverdueWithModel(*row, kAgeLimit));
}

void MessageManager::deleteMsgModel(const std::shared_ptr<MsgModel>& row)
{
    if (row)
        table_.remove(*row);
}

std::vector<std::shared_ptr<MsgModel>> MessageManager::getAllMessageModelWithType(long type)
{
    return table_.rows("messageType = ?", { static_cast<long long>(type) }, "isTop DESC,publishTime desc", 0,
        kListLimit);
}

int MessageManager::getUnreadMessageNumber() { return table_.count("unreadMessage = 1", {}); }

int MessageManager::getAnnouncementUnreadMessageNumber()
{
    return table_.count("unreadMessage = 1 AND messageType = 1", {});
}

int MessageManager::getSystemUnreadMessageNumber() { return table_.count("unreadMessage = 1 AND messageType = 2", {}); }

bool MessageManager::isOverdueWithModel(const MsgModel& row, double overdueTime) const
{
    return getCurrentTime() - dateFromString(row.publishTime()) > overdueTime;
}

double MessageManager::dateFromString(const std::optional<std::string>& text)
{
    return StoreDates::secondsFromMinuteText(text);
}

double MessageManager::getCurrentTime() const
{
    return CurrentServerTimeManager::sharedCurrentServerTimeManager()->currentStoreTime();
}
