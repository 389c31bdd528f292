#pragma once

// The web share's image upload: the picture of a share whose page asks for it is sent to the open
// platform as a multipart form, and the result goes to the upload delegate (the web share), which
// hands it to the page. One per application process; main thread, with the transfer's reports on
// the main run loop.
//
// The delegate is held weakly. `cancelUpload` (which a closing share page always calls) stops the
// transfer for good and forgets the delegate, the image and the options, so a reply arriving after
// it reaches nobody. Failures are never shown: they go to the delegate as a result dictionary
// {"data": {"retcode", "msg", "httpcode"}, "context"?}, and the page decides.
//
// The options come from the page: only the open platform's own hosts are taken as the upload
// address (the form carries the user's open id and access token), and the time-out and the JPEG
// quality fall back to their defaults outside their ranges.
//
//   auto upload = KWOpenUpload::instance();
//   upload->setUploadImageData(bytes);
//   upload->setUploadDelegate(webShare);
//   upload->setUploadDict(options);
//   upload->postUploadImage();

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {
class NSURLConnection;
} // namespace platform

class KWOpenUploadDelegate {
public:
    virtual ~KWOpenUploadDelegate() = default;
    // {"data": the decoded reply, "context"?}, or the failure result.
    virtual void onKWOpenUploadResult(const nlohmann::json& /*result*/) { }
};

inline constexpr char kKWOpenUploadBoundary[] = "cC1122iAaB0xlJc";
inline constexpr long kKWOpenUploadDataEmpty = -8001;
inline constexpr long kKWOpenUploadNoResponse = -8002;
inline constexpr long kKWOpenUploadBadJSON = -8003;

class KWOpenUpload : public std::enable_shared_from_this<KWOpenUpload> {
public:
    static std::shared_ptr<KWOpenUpload> instance();
    ~KWOpenUpload();

    void postUploadImage();
    void cancelUpload();
    // The next upload identifier (from 1; the counter is this application's).
    uint32_t getUploadID();
    // A failure result for the delegate; a non-zero code also makes the usage report.
    nlohmann::json getResultDict(long code, const std::string& msg);

    // The upload's steps.
    void compressImage();
    static bool isGif(const std::shared_ptr<const std::string>& data);
    nlohmann::json prePareParams() const;
    std::string packPostBody(const nlohmann::json& params) const;
    // The same form as its three pieces: the fields and the file's header, the picture itself
    // (shared, not copied), and the closing boundary. The upload sends these.
    std::vector<std::shared_ptr<const std::string>> postBodyPieces(const nlohmann::json& params) const;
    // The address to post to: the page's `url` when it is one of the open platform's, else the
    // fusion host's upload path.
    std::string getUploadCGIBaseURL() const;
    // The page's `timeout` when it lies in 30..300 s, else 90.
    double getTimeoutValue() const;
    void httpPost();
    void resetPost();

    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> value) { accessToken_ = std::move(value); }
    const std::optional<std::string>& openId() const { return openId_; }
    void setOpenId(std::optional<std::string> value) { openId_ = std::move(value); }
    const std::optional<std::string>& appId() const { return appId_; }
    void setAppId(std::optional<std::string> value) { appId_ = std::move(value); }
    const std::shared_ptr<const std::string>& uploadImageData() const { return uploadImageData_; }
    void setUploadImageData(std::optional<std::string> value)
    {
        uploadImageData_ = value ? std::make_shared<const std::string>(std::move(*value)) : nullptr;
    }
    const std::shared_ptr<platform::NSURLConnection>& uploadConnection() const { return uploadConnection_; }
    std::shared_ptr<KWOpenUploadDelegate> uploadDelegate() const { return uploadDelegate_.lock(); }
    void setUploadDelegate(std::weak_ptr<KWOpenUploadDelegate> value) { uploadDelegate_ = std::move(value); }
    const std::optional<nlohmann::json>& uploadDict() const { return uploadDict_; }
    void setUploadDict(std::optional<nlohmann::json> value) { uploadDict_ = std::move(value); }
    long httpCode() const { return httpCode_; }

    KWOpenUpload(const KWOpenUpload&) = delete;
    KWOpenUpload& operator=(const KWOpenUpload&) = delete;

private:
    class Transfer;
    KWOpenUpload() = default;

    std::optional<std::string> option(const char* key) const;
    void didReceiveResponse(long statusCode);
    void didReceiveData(const std::string& data);
    void didFinishLoading();
    void didFail(long code, const std::string& description);
    void deliver(const nlohmann::json& result);

    // Shared with the request that sends it, so a picture of megabytes is never copied.
    std::shared_ptr<const std::string> uploadImageData_;
    std::string responseData_;
    long httpCode_ = 200;
    std::optional<std::string> accessToken_;
    std::optional<std::string> openId_;
    std::optional<std::string> appId_;
    std::shared_ptr<platform::NSURLConnection> uploadConnection_;
    std::weak_ptr<KWOpenUploadDelegate> uploadDelegate_;
    std::optional<nlohmann::json> uploadDict_;
    uint32_t uploadCounter_ = 1;
};
