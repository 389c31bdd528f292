#pragma once

// What the delivery service serves without a ticket: the bar-code image of a cooperation point
// ("/download/drawBarCode", loaded by an image view straight from its address), the pictures the
// catalogue replies name ("/img/..."; generated placeholders, a colour per name) and the simple
// pages their links open ("/m/...", "/pc/...").

#include "backend/BackendContext.h"

#include <memory>

namespace backend {

class ServiceHost;

class DeliveryDownloads {
public:
    explicit DeliveryDownloads(std::shared_ptr<BackendContext> context)
        : context_(std::move(context)) {}
    void install(ServiceHost& host);

private:
    std::shared_ptr<BackendContext> context_;
};

}  // namespace backend
