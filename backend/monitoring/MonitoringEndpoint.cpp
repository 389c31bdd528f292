/*
 * Turns a report body into a stored record and an HTTP reply. receive decodes the one-line Base64
 * into a frame and lets the TLV decoder parse it. recordOf copies the header fields and TLV values
 * into a MonitoringRecord, which goes into the shared MonitoringRecords with the clock's time. The
 * answer is a bare reply header carrying the frame's sequence number and command pair. install
 * adds one POST route per report kind to the host; each route runs receive and leaves the record's
 * JSON, or a note, on the call.
 */
#include "backend/monitoring/MonitoringEndpoint.h"

#include "backend/core/ServerClock.h"
#include "backend/core/ServiceHost.h"

#include "login/codec/KPLoginBase64.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "login/codec/tlv/KPLoginTLVPushOrder.h"
#include "login/codec/tlv/KPLoginTLVReplyEncoder.h"

namespace backend {
namespace {

// Report type codes given to the push-order check: 1 selects the TLV order expected of a login
// report, 2 that of an online report.
constexpr int32_t kLoginReportType = 1;
constexpr int32_t kOnlineReportType = 2;

// Copies one decoded frame into a record. seq and atMs stay 0 here because MonitoringRecords::add
// assigns them. An absent optional TLV string becomes empty text rather than being left out.
MonitoringRecord recordOf(const KPLoginDecodedRequest& frame, MonitoringRecord::Kind kind)
{
    const KPLoginTLVInfo& info = frame.tlvInfo;
    MonitoringRecord record;
    record.kind = kind;
    record.mainCmd = frame.header.mainCmd();
    record.subCmd = frame.header.subCmd();
    record.frameSeq = frame.header.seq();
    record.tlvTypes = frame.tlvTypes;
    // The frame's TLV type list is compared with the order for the record's kind; a mismatch is
    // only recorded, never refused.
    record.pushOrderMatches
        = KPLoginTLVPushOrder::isPushOrder(kind == MonitoringRecord::Kind::LoginReport ? kLoginReportType
                                                                                       : kOnlineReportType,
            frame.tlvTypes);
    record.elapsedMs = info.elapsedTime();
    record.replyCode = info.replyCode();
    record.reportType = info.reportType();
    record.account = info.account().value_or("");
    record.pin = info.pin().value_or("");
    record.guid = info.guid().value_or("");
    // osVer is narrowed to 32 unsigned bits before it is stored in the 64-bit field.
    record.osVersion = static_cast<uint32_t>(info.osVer());
    // The client fields form one JSON object so toJson can nest them under "client"; appID is
    // taken as it is, the rest fall back to empty text.
    record.client = { { "appID", info.appID() }, { "clientType", info.clientType().value_or("") },
        { "clientOSVersion", info.clientOSVersion().value_or("") },
        { "appClientVer", info.appClientVer().value_or("") }, { "screen", info.screen().value_or("") },
        { "appName", info.appName().value_or("") }, { "networkType", info.networkType().value_or("") },
        { "area", info.area().value_or("") }, { "uuid", info.uuid().value_or("") },
        { "sdkVersion", info.sdkVersion().value_or("") } };
    return record;
}

} // namespace

// A frame that does not decode answers 400 with no record, and nothing is added to the store.
MonitoringEndpoint::Reply MonitoringEndpoint::receive(const std::string& body, MonitoringRecord::Kind kind) const
{
    const KPLoginBytes frame = KPLoginBase64::dataFromBase64StringFlags(body, KPLoginBase64::kOneLine);
    std::optional<KPLoginDecodedRequest> decoded = KPLoginTLVDecoder(frame).getRequestInfo();
    if (!decoded)
        return Reply { 400, "not a report frame", std::nullopt };

    MonitoringRecord record = recordOf(*decoded, kind);
    // add stamps its own copy with the store's sequence and time. Writing the returned sequence
    // back makes the Reply's record carry the stored seq, though its atMs stays 0.
    record.seq = records_->add(record, clock_->nowMs());

    // The reply is a header only, with no TLVs. Its sequence echoes the frame's, and patchHeader
    // is given the request's command pair.
    KPLoginResponseInfo echo;
    echo.setSeq(decoded->header.seq());
    KPLoginTLVReplyEncoder encoder(echo);
    encoder.pushHeader();
    encoder.patchHeader(decoded->header.mainCmd(), decoded->header.subCmd());
    return Reply { 200, KPLoginBase64::base64StringFromDataFlags(encoder.getData(), KPLoginBase64::kOneLine),
        std::move(record) };
}

void MonitoringEndpoint::install(ServiceHost& host) const
{
    // The host stops (and joins its threads) before the role that owns this endpoint goes.
    for (const auto kind : { MonitoringRecord::Kind::LoginReport, MonitoringRecord::Kind::OnlineReport }) {
        const char* path = kind == MonitoringRecord::Kind::LoginReport ? kLoginReportPath : kOnlineReportPath;
        host.post(path, [this, kind](ServiceCall& call) {
            Reply reply = receive(call.body(), kind);
            // call.decoded and call.note are what the request log shows for this call.
            if (reply.record)
                call.decoded = reply.record->toJson();
            else
                call.note = "not a report frame";
            HttpReply http;
            http.status = reply.httpStatus;
            http.body = std::move(reply.body);
            // Both the 200 Base64 answer and the 400 message go out as plain text.
            http.contentType = "text/plain; charset=utf-8";
            return http;
        });
    }
}

} // namespace backend
