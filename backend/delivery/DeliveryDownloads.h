#pragma once

// What the delivery service serves without a ticket: the bar-code image of a cooperation point
// ("/download/drawBarCode", loaded by an image view straight from its address), the pictures the
// catalogue replies name ("/img/..."; the demo pictures drawn at build time, and for any other name
// a placeholder in a colour of its own) and the pages their links open: the activity pages of the
// home page's tiles and banners, and a plain page for any other "/m/..." or "/pc/..." address.

#include "backend/core/BackendContext.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace backend {

class ServiceHost;

class DeliveryDownloads {
public:
    explicit DeliveryDownloads(std::shared_ptr<BackendContext> context)
        : context_(std::move(context))
    {
    }
    void install(ServiceHost& host);

private:
    // A picture is the same for the same address; a list of goods asks for the same few again and
    // again, and encoding each anew kept the host's threads busy.
    std::optional<std::string> picture(const std::string& kind, const std::string& name);

    std::shared_ptr<BackendContext> context_;
    std::mutex picturesMutex_;
    std::map<std::string, std::string> pictures_;
};

} // namespace backend
