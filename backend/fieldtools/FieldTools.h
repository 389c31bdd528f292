#pragma once

// The field-tools service: feedback from signed-in promoters ("/feedback/submit", a form call
// with the ticket headers) and crash reports ("/crash/ios/handleException", sent by the phone
// without headers, possibly before anyone signed in). Both are stored as received.

#include "backend/core/BackendContext.h"

#include <memory>

namespace backend {

class ServiceHost;

class FieldTools {
public:
    static constexpr size_t kMaxFeedbackChars = 2000;

    explicit FieldTools(std::shared_ptr<BackendContext> context)
        : context_(std::move(context))
    {
    }
    void install(ServiceHost& host);

private:
    std::shared_ptr<BackendContext> context_;
};

} // namespace backend
