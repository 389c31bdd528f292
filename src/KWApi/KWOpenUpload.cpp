#include "src/KWApi/KWOpenUpload.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"

namespace {

constexpr double kDefaultTimeout = 90;
constexpr double kDefaultQuality = 0.4;
constexpr int kUploadReportType = 24;
constexpr char kCRLF[] = "\r\n";

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The hosts of the open platform that may receive the user's open id and access token.
bool isOpenPlatformHost(const std::string& host)
{
    const std::string lower = lowerCase(host);
    for (const char* known : { TCOSDKEndpoints::kFusionHost, TCOSDKEndpoints::kOpenApiHost,
             TCOSDKEndpoints::kConnectHost, TCOSDKEndpoints::kOrchardHost, TCOSDKEndpoints::kHomeHost })
        if (lower == known)
            return true;
    return false;
}

// A text for a "%@" in the body: texts as they are, other values as their JSON text.
std::string formText(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The file name goes inside a quoted header parameter: a quote or a line break from the page's
// open id would end the header and start a part of the page's making.
std::string headerSafe(std::string text)
{
    for (auto& c : text)
        if (c == '"' || c == '\r' || c == '\n')
            c = '_';
    return text;
}

} // namespace

// The connection's delegate. The running connection owns it until its last report; it holds the
// upload weakly, so the application's end (which drops the upload) silences it.
class KWOpenUpload::Transfer : public platform::NSURLConnectionDataDelegate {
public:
    explicit Transfer(std::weak_ptr<KWOpenUpload> upload)
        : upload_(std::move(upload))
    {
    }

    void connectionDidReceiveResponse(platform::NSURLConnection&,
        const std::shared_ptr<platform::NSHTTPURLResponse>& response) override
    {
        if (const auto upload = upload_.lock(); upload && response)
            upload->didReceiveResponse(response->statusCode());
    }
    void connectionDidReceiveData(platform::NSURLConnection&, const std::string& data) override
    {
        if (const auto upload = upload_.lock())
            upload->didReceiveData(data);
    }
    void connectionDidFinishLoading(platform::NSURLConnection&) override
    {
        if (const auto upload = upload_.lock())
            upload->didFinishLoading();
    }
    void connectionDidFailWithError(platform::NSURLConnection&, const platform::NSError& error) override
    {
        if (const auto upload = upload_.lock())
            upload->didFail(error.code(), error.localizedDescription());
    }

private:
    std::weak_ptr<KWOpenUpload> upload_;
};

std::shared_ptr<KWOpenUpload> KWOpenUpload::instance()
{
    return platform::ApplicationContext::current()->shared<KWOpenUpload>(
        [] { return std::shared_ptr<KWOpenUpload>(new KWOpenUpload()); });
}

KWOpenUpload::~KWOpenUpload()
{
    if (uploadConnection_)
        uploadConnection_->cancel();
}

void KWOpenUpload::postUploadImage()
{
    resetPost();
    compressImage();
    if (!uploadImageData_ || uploadImageData_->empty()) {
        deliver(getResultDict(kKWOpenUploadDataEmpty, "upload data empty"));
        return;
    }
    httpPost();
}

void KWOpenUpload::cancelUpload()
{
    if (uploadConnection_)
        uploadConnection_->cancel();
    uploadConnection_.reset();
    uploadDelegate_.reset();
    uploadImageData_.reset();
    uploadDict_.reset();
}

uint32_t KWOpenUpload::getUploadID() { return uploadCounter_++; }

nlohmann::json KWOpenUpload::getResultDict(long code, const std::string& msg)
{
    nlohmann::json result = { { "data",
        { { "retcode", std::to_string(code) }, { "msg", msg }, { "httpcode", std::to_string(httpCode_) } } } };
    if (uploadDict_ && uploadDict_->is_object() && uploadDict_->contains("context"))
        result["context"] = (*uploadDict_)["context"];
    if (code != 0)
        TCDataReport::cgiStatisticReport(1, kUploadReportType);
    return result;
}

void KWOpenUpload::compressImage()
{
    if (!uploadImageData_ || isGif(uploadImageData_))
        return;
    const auto image = platform::UIImage::imageWithData(*uploadImageData_);
    if (!image || !platform::UIImageBitmap(image))
        return;
    double quality = kDefaultQuality;
    if (const auto text = option("quality"); text && !text->empty()) {
        const double asked = platform::NSString::doubleValue(*text);
        if (asked > 0 && asked <= 1)
            quality = asked;
    }
    if (auto jpeg = platform::UIImageJPEGRepresentation(image, quality)) {
        uploadImageData_ = std::make_shared<const std::string>(std::move(*jpeg));
        return;
    }
    if (auto png = platform::UIImagePNGRepresentation(image))
        uploadImageData_ = std::make_shared<const std::string>(std::move(*png));
}

bool KWOpenUpload::isGif(const std::shared_ptr<const std::string>& data)
{
    return data && data->size() > 3 && data->compare(0, 3, "GIF") == 0;
}

nlohmann::json KWOpenUpload::prePareParams() const
{
    nlohmann::json params = { { "appid", appId_.value_or("") }, { "openid", openId_.value_or("") },
        { "accesstoken", accessToken_.value_or("") } };
    if (uploadDict_ && uploadDict_->is_object() && uploadDict_->contains("upload_opts"))
        params["upload_opts"] = (*uploadDict_)["upload_opts"];
    // A local: the loop walks the dictionary, which must outlive it.
    const auto info = TcApiTool::SDKInfo();
    for (const auto& [key, value] : info.items())
        params[key] = value;
    return params;
}

std::string KWOpenUpload::packPostBody(const nlohmann::json& params) const
{
    return *platform::NSURLRequestBody(postBodyPieces(params)).joined();
}

std::vector<std::shared_ptr<const std::string>> KWOpenUpload::postBodyPieces(const nlohmann::json& params) const
{
    const std::string boundary = kKWOpenUploadBoundary;
    std::string head;
    for (const auto& [key, value] : params.items()) {
        head += "--" + boundary + kCRLF;
        head += "Content-Disposition: form-data; name=\"" + key + "\"" + kCRLF + kCRLF;
        head += formText(value) + kCRLF;
    }
    // The header adds ".jpg" to a name that already ends in "_image.jpg": the name on the wire has
    // it twice, as the platform's upload page expects.
    const std::string fileName
        = headerSafe(openId_.value_or("(null)")) + "_" + std::to_string(uploadCounter_) + "_image.jpg";
    head += "--" + boundary + kCRLF;
    head += "Content-Disposition: form-data; name=\"share_image\"; filename=\"" + fileName + ".jpg\"" + kCRLF;
    head += std::string("Content-Type: image/jpg") + kCRLF + kCRLF;
    auto tail = std::make_shared<const std::string>(kCRLF + std::string("--") + boundary + "--");
    return { std::make_shared<const std::string>(std::move(head)), uploadImageData_, std::move(tail) };
}

std::string KWOpenUpload::getUploadCGIBaseURL() const
{
    const std::string fallback
        = std::string("http://") + TCOSDKEndpoints::kFusionHost + "/cgi-bin/qconn_share/upload_share_image";
    const auto asked = option("url");
    if (!asked)
        return fallback;
    const auto address = platform::NSString::stringByRemovingPercentEncoding(*asked);
    if (!address || address->rfind("http", 0) != 0)
        return fallback;
    // Only the open platform's own hosts, over http or https: the form carries the user's open id
    // and access token, which a page must not send elsewhere.
    const auto url = platform::NSURL::URLWithString(*address);
    const std::string scheme = url ? lowerCase(url->scheme().value_or("")) : std::string();
    if ((scheme != "http" && scheme != "https") || !isOpenPlatformHost(url->host().value_or("")))
        return fallback;
    return *address;
}

double KWOpenUpload::getTimeoutValue() const
{
    const auto text = option("timeout");
    if (!text || text->empty())
        return kDefaultTimeout;
    const long asked = platform::NSString::integerValue(*text);
    return asked >= 30 && asked <= 300 ? static_cast<double>(asked) : kDefaultTimeout;
}

void KWOpenUpload::httpPost()
{
    if (uploadConnection_)
        uploadConnection_->cancel();
    const auto url = platform::NSURL::URLWithString(getUploadCGIBaseURL());
    auto request = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(url,
        platform::NSURLRequestReloadIgnoringLocalCacheData, getTimeoutValue());
    // The form goes out as its pieces: the picture, most of the body, is sent from where it is kept
    // rather than copied into a joined body for every upload.
    request->setHTTPBodyPieces(postBodyPieces(prePareParams()));
    request->setHTTPMethod("POST");
    request->setValue(url->host().value_or(""), "Host");
    request->setValue(std::string("multipart/form-data; boundary=") + kKWOpenUploadBoundary, "Content-Type");
    request->setValue(std::to_string(request->sharedHTTPBody()->size()), "Content-Length");
    uploadConnection_
        = platform::NSURLConnection::connectionWithRequest(request, std::make_shared<Transfer>(weak_from_this()));
}

void KWOpenUpload::resetPost()
{
    httpCode_ = 200;
    responseData_.clear();
}

std::optional<std::string> KWOpenUpload::option(const char* key) const
{
    if (!uploadDict_ || !uploadDict_->is_object())
        return std::nullopt;
    const auto found = uploadDict_->find(key);
    if (found == uploadDict_->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

void KWOpenUpload::didReceiveResponse(long statusCode) { httpCode_ = statusCode; }

void KWOpenUpload::didReceiveData(const std::string& data) { responseData_ += data; }

void KWOpenUpload::didFinishLoading()
{
    uploadConnection_.reset();
    if (responseData_.empty()) {
        deliver(getResultDict(kKWOpenUploadNoResponse, "upload error response"));
        return;
    }
    auto reply = nlohmann::json::parse(responseData_, nullptr, false);
    if (reply.is_discarded()) {
        deliver(getResultDict(kKWOpenUploadBadJSON, "upload error json"));
        return;
    }
    nlohmann::json result = { { "data", reply } };
    if (uploadDict_ && uploadDict_->is_object() && uploadDict_->contains("context"))
        result["context"] = (*uploadDict_)["context"];
    const bool accepted
        = reply.is_object() && reply.contains("retcode") && reply["retcode"].is_number() && reply["retcode"] == 0;
    deliver(result);
    TCDataReport::cgiStatisticReport(accepted ? 0 : 1, kUploadReportType);
}

void KWOpenUpload::didFail(long code, const std::string& description)
{
    uploadConnection_.reset();
    deliver(getResultDict(code, description));
}

void KWOpenUpload::deliver(const nlohmann::json& result)
{
    // The delegate may start another upload or cancel this one: it is called with a local
    // reference, and nothing of this call's state is read afterwards.
    if (const auto delegate = uploadDelegate_.lock())
        delegate->onKWOpenUploadResult(result);
}
