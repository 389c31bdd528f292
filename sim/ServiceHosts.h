#pragma once

// Points the simulated phone's configured service names at the back-end's loopback ports, and
// trusts the back-end's certificate authority for HTTPS, so the application reaches its services
// exactly as it would on a phone: by name, over real HTTP and HTTPS.
//
// The back-end is either the simulator's own (its ports as it bound them) or one running apart,
// described by a JSON file of the same ports (see `readBackendDescription`).

#include "backend/core/BackendServer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct BackendEndpoints {
    backend::BackendServer::Ports ports;
    std::filesystem::path caFile;
};

// One configured service name and port, and the back-end port that serves it.
struct ServiceHost {
    std::string host;
    long port = 0;
    uint16_t backend::BackendServer::Ports::*backendPort = nullptr;
};

// Every service name the phone's applications address.
const std::vector<ServiceHost>& serviceHosts();

void mapServiceHosts(const BackendEndpoints& endpoints);

// Reads a back-end description: {"delivery": 18080, "gateway": 18081, ..., "retailerPages": 18086,
// "caFile": "/path"} with the keys of BackendServer::Ports. Answers why it cannot when the file is unreadable, not
// JSON, or a port is missing or out of range.
struct BackendDescriptionResult {
    std::optional<BackendEndpoints> endpoints;
    std::string error;
};
BackendDescriptionResult readBackendDescription(const std::filesystem::path& file);

} // namespace sim
