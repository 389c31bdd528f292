// The users' head pictures on the KW open platform: "user/set_user_face" stores the uploaded
// picture as the user's face, the profile's "figureurl" serves it, and the control port hands it
// to tests as it was stored.

#include <httplib.h>

#include "backend/control/ControlPort.h"
#include "backend/core/FormDecoding.h"
#include "backend/kwopen/KWOpenPlatform.h"

namespace backend {

namespace {

// The media type of a picture the platform takes as a face; nothing for any other bytes.
std::optional<std::string> faceMediaType(const std::string& bytes)
{
    static const std::string png = "\x89PNG\r\n\x1a\n";
    static const std::string jpeg = "\xFF\xD8\xFF";
    if (bytes.compare(0, png.size(), png) == 0)
        return "image/png";
    if (bytes.compare(0, jpeg.size(), jpeg) == 0)
        return "image/jpeg";
    return std::nullopt;
}

HttpReply faceReply(const std::string& bytes, const std::string& type)
{
    HttpReply reply;
    reply.body = bytes;
    reply.contentType = type;
    return reply;
}

} // namespace

nlohmann::json KWOpenPlatform::storeUserFaceLocked(int64_t uin, User& user,
    const std::map<std::string, std::string>& fields, const std::map<std::string, std::string>& files)
{
    const auto picture = files.find("picture");
    if (picture == files.end() || picture->second.empty())
        return { { "ret", 100001 }, { "msg", "missing parameter picture" } };
    const auto type = faceMediaType(picture->second);
    if (!type)
        return { { "ret", 100000 }, { "msg", "picture is neither a PNG nor a JPEG image" } };
    const auto name = fields.find("picture.filename");
    user.face = (name == fields.end() ? std::string() : name->second) + ":" + std::to_string(picture->second.size());
    faces_[uin] = Face { picture->second, *type };
    return { { "ret", 0 }, { "msg", "" }, { "bytes", picture->second.size() } };
}

void KWOpenPlatform::installUserFace(ServiceHost& host)
{
    host.get(R"(/face/(\d+)\.png)", [this](ServiceCall& call) {
        const auto uin = FormDecoding::parseInteger(call.request.matches[1].str());
        std::lock_guard lock(mutex_);
        const auto found = uin ? faces_.find(*uin) : faces_.end();
        if (found == faces_.end())
            return controlError(404, "no face for this user");
        return faceReply(found->second.bytes, found->second.type);
    });
}

void KWOpenPlatform::installUserFaceControl(ServiceHost& control)
{
    control.get(R"(/control/kw/users/(\d+)/face)", [this](ServiceCall& call) {
        const auto uin = FormDecoding::parseInteger(call.request.matches[1].str());
        std::lock_guard lock(mutex_);
        if (!uin || !users_.count(*uin))
            return controlError(404, "unknown user");
        const auto found = faces_.find(*uin);
        if (found == faces_.end())
            return controlError(404, "the user has set no face");
        return faceReply(found->second.bytes, found->second.type);
    });
}

} // namespace backend
