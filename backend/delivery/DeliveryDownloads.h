#pragma once

// What the delivery service serves without a ticket: the bar-code image of a cooperation point
// ("/download/drawBarCode", loaded by an image view straight from its address), the pictures the
// catalogue replies name ("/img/..."; generated placeholders, a colour per name) and the simple
// pages their links open ("/m/...", "/pc/...").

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
