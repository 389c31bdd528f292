#include "backend/delivery/DeliveryDownloads.h"

#include "backend/core/DecodedForm.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"
#include "backend/demo/DemoGoods.h"
#include "backend/pages/BarCode.h"
#include "backend/pages/HtmlPage.h"
#include "backend/pages/PngWriter.h"
#include "backend/pages/RetailerContent.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

namespace backend {
namespace {

// The demo picture drawn at build time under that name, when there is one.
std::optional<std::string> drawnPicture(const std::string& kind, const std::string& name)
{
    // `kind` and `name` are letters, digits, '_' and '-' only (the route's pattern), so the path
    // stays inside the folder.
    std::ifstream in(std::string(FIELDLARK_DEMO_ARTWORK) + "/" + kind + "/" + name + ".png", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// For an address the demo artwork does not draw: a picture in a colour of its own name's hash, with a lighter frame, so
// that each address shows something recognisable.
std::optional<std::string> placeholder(const std::string& kind, const std::string& name)
{
    const DemoGoods::PictureSize size = DemoGoods::pictureSize(kind);
    uint32_t hash = 2166136261u;
    for (const char c : kind + "/" + name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const uint8_t r = 80 + hash % 150, g = 80 + (hash >> 8) % 150, b = 80 + (hash >> 16) % 150;
    std::vector<uint8_t> pixels(size_t(size.width) * size.height * 3);
    for (uint32_t y = 0; y < size.height; ++y)
        for (uint32_t x = 0; x < size.width; ++x) {
            const bool frame = x < 6 || y < 6 || x >= size.width - 6 || y >= size.height - 6;
            uint8_t* p = &pixels[(size_t(y) * size.width + x) * 3];
            p[0] = frame ? 255 - (255 - r) / 3 : r;
            p[1] = frame ? 255 - (255 - g) / 3 : g;
            p[2] = frame ? 255 - (255 - b) / 3 : b;
        }
    return PngWriter::rgb(size.width, size.height, pixels);
}

HttpReply barCode(ServiceCall& call)
{
    const DecodedForm form = DecodedForm::decode(call, call.rawQuery(), DecodedForm::Refusal::Plain);
    if (form.refusal)
        return *form.refusal;
    const std::string cooperationCode = form.text("cooperationCode");
    if (cooperationCode.empty())
        return Envelope::error(ReplyCode::MissingParameter, "缺少参数：cooperationCode", 400);
    auto png = BarCode::png(cooperationCode);
    if (!png)
        return Envelope::error(ReplyCode::InvalidParameter, "参数错误：cooperationCode", 400);
    HttpReply reply;
    reply.body = std::move(*png);
    reply.contentType = "image/png";
    return reply;
}

// A linked page the demo data has no content for: the site's name and the page's path.
HttpReply downloadsPlainPage(ServiceCall& call)
{
    return HtmlPage::reply("栖槐", "<p>" + HtmlPage::escape(FormDecoding::sanitizeUtf8(call.path())) + "</p>");
}

} // namespace

std::optional<std::string> DeliveryDownloads::picture(const std::string& kind, const std::string& name)
{
    // Addresses come from outside: keep at most this many, so odd names cannot grow it for ever.
    constexpr size_t kKeptPictures = 1024;
    const std::string key = kind + "/" + name;
    {
        std::lock_guard lock(picturesMutex_);
        if (const auto it = pictures_.find(key); it != pictures_.end())
            return it->second;
    }
    auto png = drawnPicture(kind, name);
    if (!png)
        png = placeholder(kind, name);
    if (png) {
        std::lock_guard lock(picturesMutex_);
        if (pictures_.size() < kKeptPictures)
            pictures_.emplace(key, *png);
    }
    return png;
}

void DeliveryDownloads::install(ServiceHost& host)
{
    host.get("/download/drawBarCode", [](ServiceCall& call) { return barCode(call); });
    host.get(R"(/img/([a-z]+)/([A-Za-z0-9_\-]+)\.png)", [this](ServiceCall& call) {
        auto png = picture(call.request.matches[1].str(), call.request.matches[2].str());
        if (!png)
            return Envelope::error(ReplyCode::Internal, "图片生成失败", 500);
        HttpReply reply;
        reply.body = std::move(*png);
        reply.contentType = "image/png";
        return reply;
    });
    // The activity pages of the home page's tiles and banners ("/m/act/<slot>-<index>.html", and
    // the same under "/m/union/"): their pictures are served here, so they name them relatively.
    host.get(R"(/m/(act|union)/(\d{1,9})-(\d{1,4})\.html)", [](ServiceCall& call) {
        const int64_t slotId = std::stoll(call.request.matches[2].str());
        const auto index = static_cast<size_t>(std::stoul(call.request.matches[3].str()));
        if (const auto title = RetailerContent::activityTitle(slotId, index))
            return HtmlPage::reply(*title, *RetailerContent::activityBody(slotId, index, ""));
        return downloadsPlainPage(call);
    });
    host.get(R"(/m/.*)", downloadsPlainPage);
    host.get(R"(/pc/.*)", downloadsPlainPage);
}

} // namespace backend
