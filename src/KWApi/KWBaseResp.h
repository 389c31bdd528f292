#pragma once

// KW's answer to something the application sent (the base of the share side's response classes),
// and the application's answers to KW's requests. It is not the Natter library's `BaseResp`: an
// application that tells the two apart by class sees a KW answer as "not a Natter response".
// `result` 0 means done.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KWApiObject;

class KWBaseResp {
public:
    static std::shared_ptr<KWBaseResp> create();
    virtual ~KWBaseResp() = default;
    KWBaseResp(const KWBaseResp&) = delete;
    KWBaseResp& operator=(const KWBaseResp&) = delete;

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    const std::optional<std::string>& result() const { return result_; }
    void setResult(std::optional<std::string> result) { result_ = std::move(result); }
    const std::optional<std::string>& errorDescription() const { return errorDescription_; }
    void setErrorDescription(std::optional<std::string> text) { errorDescription_ = std::move(text); }
    const std::optional<std::string>& extendInfo() const { return extendInfo_; }
    void setExtendInfo(std::optional<std::string> text) { extendInfo_ = std::move(text); }

protected:
    KWBaseResp() = default;

private:
    int32_t type_ = 0;
    std::optional<std::string> result_;
    std::optional<std::string> errorDescription_;
    std::optional<std::string> extendInfo_;
};

// The application's answer to KW asking for content (type 1).
class GetMessageFromKWResp : public KWBaseResp {
public:
    // +[GetMessageFromKWResp respWithContent:]
    static std::shared_ptr<GetMessageFromKWResp> respWithContent(std::shared_ptr<KWApiObject> message);
    const std::shared_ptr<KWApiObject>& message() const { return message_; }
    void setMessage(std::shared_ptr<KWApiObject> message) { message_ = std::move(message); }

protected:
    GetMessageFromKWResp() = default;

private:
    std::shared_ptr<KWApiObject> message_;
};

// KW's answer to a share (type 2).
class SendMessageToKWResp : public KWBaseResp {
public:
    // +[SendMessageToKWResp respWithResult:errorDescription:extendInfo:]
    static std::shared_ptr<SendMessageToKWResp> respWithResult(std::optional<std::string> result,
        std::optional<std::string> errorDescription, std::optional<std::string> extendInfo);

protected:
    SendMessageToKWResp() = default;
};

// The application's answer to KW asking it to show content; its type stays 0.
class ShowMessageFromKWResp : public KWBaseResp {
public:
    // +[ShowMessageFromKWResp respWithResult:errorDescription:]
    static std::shared_ptr<ShowMessageFromKWResp> respWithResult(std::optional<std::string> result,
        std::optional<std::string> errorDescription);

protected:
    ShowMessageFromKWResp() = default;
};
