/*
 * Turns one raw request body into one raw answer. `answer` deciphers the body and decodes its TLV
 * frame, or at least its header. It takes the scripted fault for the command pair and transport,
 * runs the command unless the fault forces a refusal, and applies the fault's reply fields and the
 * policy's omissions. It then encodes the frame, possibly damages it, and enciphers it under the
 * request's own key, filling a JSON summary for the request log on the way. `install` registers
 * `answer` on a host's POST route with the transport bound in.
 */
#include "backend/account/AccountService.h"

#include "backend/account/AccountPolicy.h"
#include "backend/account/AccountReplyFields.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"
#include "backend/core/Envelope.h"
#include "backend/core/ServiceHost.h"

#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "login/codec/tlv/KPLoginTLVHeader.h"
#include "login/codec/tlv/KPLoginTLVReplyEncoder.h"

#include <algorithm>

namespace backend {
namespace {

// The number of bytes a Truncated fault cuts off the end of a frame that has TLVs.
constexpr uint32_t kTruncatedBytes = 2;

// A plain-text answer, not enciphered, for bodies that give no key or no readable header.
AccountReply plainRefusal(int status, const std::string& text, const std::string& note)
{
    AccountReply reply;
    reply.httpStatus = status;
    reply.body = text;
    reply.note = note;
    return reply;
}

nlohmann::json typesJson(const std::vector<int16_t>& types)
{
    nlohmann::json list = nlohmann::json::array();
    for (int16_t type : types)
        list.push_back(type);
    return list;
}

// The header of a deciphered message that is no well-formed frame, when at least that much of it
// is there: its sequence number can still be echoed in a refusal.
std::optional<KPLoginTLVHeader> readableHeader(const KPLoginBytes& message)
{
    // Anything other than Read at offset 0 means the message cannot yield a header, most likely
    // because it is too short.
    KPLoginTLVHeader header;
    if (header.decodeFromBuffer(KPLoginByteBuffer(message), 0) != KPLoginTLVDecodeResult::Read)
        return std::nullopt;
    return header;
}

} // namespace

AccountService::AccountService(std::shared_ptr<BackendContext> context, std::shared_ptr<AccountFaults> faults)
    : commands_(std::move(context))
    , faults_(std::move(faults))
{
}

AccountReply AccountService::answer(const std::string& body, AccountTransport transport) const
{
    const std::optional<KPLoginDecryptedRequest> deciphered = KPLoginRequestCryptor::decryptRequestMsg(body);
    if (!deciphered)
        return plainRefusal(400, "undecipherable request", "no key and ciphertext in the body");

    std::optional<KPLoginDecodedRequest> request = KPLoginTLVDecoder(deciphered->message).getRequestInfo();
    AccountAnswer answer;
    int16_t mainCmd = 0;
    int16_t subCmd = 0;
    std::vector<int16_t> requestTypes;
    if (request) {
        mainCmd = request->header.mainCmd();
        subCmd = request->header.subCmd();
        requestTypes = request->tlvTypes;
    } else if (auto header = readableHeader(deciphered->message)) {
        mainCmd = header->mainCmd();
        subCmd = header->subCmd();
        // Here `request` stays empty, so no command runs and no reply fields or omissions apply;
        // fault kinds still act on the encoded frame.
        answer = AccountAnswer::refusal(header->seq(), AccountStatus::kMalformedRequest, "请求格式错误");
        answer.note = "not a request frame";
    } else {
        return plainRefusal(400, "not a request frame", "deciphered message shorter than a header");
    }

    // A fault is taken for a malformed frame too, as long as its header could be read.
    const std::optional<AccountFault> fault = faults_->take(mainCmd, subCmd, transport);
    // A held request waits for release first and then still sleeps the fault's delay.
    if (fault && fault->hold)
        faults_->waitForRelease(fault->id);
    if (fault && fault->delayMs > 0)
        faults_->sleepFor(fault->delayMs);
    if (request) {
        // A non-OK fault status replaces the command. A fault status of OK runs the command and
        // then forces OK onto whatever it answered.
        if (fault && fault->status && *fault->status != AccountStatus::kOk) {
            answer = AccountAnswer::refusal(request->header.seq(), *fault->status,
                fault->errorMessage.value_or("服务拒绝了该请求"));
            answer.account = request->tlvInfo.account().value_or("");
        } else {
            answer = commands_.run(*request);
            if (fault && fault->status)
                answer.responseInfo.setStatus(AccountStatus::kOk);
        }
        // Fault fields come after the command so that they override it; omissions run last, on the
        // final TLV list.
        if (fault)
            AccountReplyFields::apply(fault->replyFields, answer.responseInfo, answer.tlvTypes);
        commands_.security().policy->applyOmissions(mainCmd, subCmd, answer.tlvTypes);
    }

    const AccountFaultKind kind = fault ? fault->kind : AccountFaultKind::None;
    if (kind == AccountFaultKind::WrongSeq)
        answer.responseInfo.setSeq(answer.responseInfo.seq() + 1);
    KPLoginTLVReplyEncoder encoder(answer.responseInfo);
    encoder.pushHeader();
    // Types that are not answer types are skipped, including any a fault field added.
    for (int16_t type : answer.tlvTypes)
        if (KPLoginTLVDecoder::isAnswerType(type))
            encoder.pushTLV(type);
    if (kind == AccountFaultKind::RefusedTlv) {
        // Type 0x24 followed by a zero length, after every regular TLV.
        encoder.buffer().pushInt16(kRefusedTLV);
        encoder.buffer().pushInt16(0);
    }
    encoder.patchHeader(mainCmd, subCmd);
    KPLoginBytes frame = encoder.getData();
    if (kind == AccountFaultKind::Truncated) {
        // Cut inside the last TLV, or inside the header when the frame has no TLV.
        const size_t keep = frame.size() > KPLoginTLVHeader::kHeaderLength
            ? frame.size() - kTruncatedBytes
            : KPLoginTLVHeader::kHeaderLength - kTruncatedBytes * 4;
        frame.resize(keep);
    }

    AccountReply reply;
    // The fault's HTTP status if it sets one, otherwise 200, even for refusals.
    reply.httpStatus = fault && fault->httpStatus ? *fault->httpStatus : 200;
    if (kind == AccountFaultKind::Empty || kind == AccountFaultKind::EmptyOverHttps) {
        reply.body.clear();
    } else if (kind == AccountFaultKind::GarbageBase64) {
        reply.body = kGarbageBody;
    } else {
        // Enciphered under the key that came with the request, so only that client can read it.
        std::optional<std::string> enciphered = KPLoginRequestCryptor::encryptData(frame, deciphered->key);
        if (!enciphered)
            return plainRefusal(500, "cannot encipher the answer", "no memory for the answer");
        reply.body = std::move(*enciphered);
    }
    // For a malformed frame, seq is taken from the answer, which already includes any WrongSeq
    // bump, and tlvTypes is empty.
    reply.decoded = { { "mainCmd", mainCmd }, { "subCmd", subCmd },
        { "seq", request ? request->header.seq() : answer.responseInfo.seq() }, { "tlvTypes", typesJson(requestTypes) },
        { "account", answer.account }, { "status", answer.responseInfo.status() },
        { "answerTypes", typesJson(answer.tlvTypes) },
        { "transport", transport == AccountTransport::Https ? "https" : "http" } };
    if (fault)
        reply.decoded["fault"] = fault->toJson();
    reply.note = answer.note;
    return reply;
}

void AccountService::install(ServiceHost& host, AccountTransport transport) const
{
    // The host stops (and joins its threads) before the role that owns this service goes.
    host.post(kPath, [this, transport](ServiceCall& call) {
        // The raw body is passed as it is; it is never parsed as a form.
        AccountReply reply = answer(call.body(), transport);
        call.decoded = std::move(reply.decoded);
        call.note = std::move(reply.note);
        HttpReply http;
        http.status = reply.httpStatus;
        http.body = std::move(reply.body);
        http.contentType = std::move(reply.contentType);
        return http;
    });
}

} // namespace backend
