#pragma once

// The HTTPS hosts (update, account service) need a certificate that clients can check: at first
// start a private certificate authority and a server certificate for 127.0.0.1, localhost and the
// configured service names (*.fieldlark.test, which the phone reaches through its host map) signed
// by it are made with OpenSSL and kept in the data directory; later starts reuse them while they
// are valid and cover those names.
// Clients trust `caCertificate` (the simulated phone's URL loader and the tests do).

#include "backend/core/BackendError.h"

#include <filesystem>

namespace backend {

struct TlsMaterial {
    std::filesystem::path caCertificate;
    std::filesystem::path serverCertificate;
    std::filesystem::path serverKey;

    static BackendResult<TlsMaterial> ensure(const std::filesystem::path& directory);
};

} // namespace backend
