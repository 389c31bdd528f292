#pragma once

// The application's configuration: where each of the retailer's services is reached, and the ids
// under which the application is known to the Natter, KW and analytics libraries.
//
// The ids and the analytics key are compiled in. The hosts are compiled in too, as names that the
// simulated phone's host map sends to the back-end, and can be overridden, so the simulator and
// the tests can point them at a fieldlark-backend on loopback ports. Overrides, later ones
// winning:
//   1. the file "fieldlark-config.json" in the current device's directory;
//   2. the JSON file named by the environment variable FIELDLARK_CONFIG;
//   3. the environment variables FIELDLARK_DELIVERY_URL, FIELDLARK_GATEWAY_URL,
//      FIELDLARK_FIELD_TOOLS_URL, FIELDLARK_FIELD_TOOLS_DEVELOP_URL, FIELDLARK_UPDATE_URL,
//      FIELDLARK_UPDATE_MANIFEST_URL and FIELDLARK_PUSH_HOST ("host:port").
// A file holds {"hosts": {"delivery": "http://127.0.0.1:18080", "gateway": ..., "fieldTools": ...,
// "fieldToolsDevelop": ..., "update": ..., "updateManifest": "https://127.0.0.1:18443",
// "push": "127.0.0.1:2000"}}; any subset. A value that is not an http(s) address without path (or, for "push", not "host:port")
// is ignored with a log line: a broken file never breaks the application.
//
//   auto config = ServiceConfig::current();
//   auto url = config.baseURL(ServiceConfig::Role::Delivery) + "/pzt/index";
//
// Thread-safe. `current` reads the files at every call and builds the configuration again only
// when a source changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class ServiceConfig {
public:
    enum class Role {
        // Form calls, notices, bar codes and the push acknowledgement.
        Delivery,
        // The service gateway.
        Gateway,
        // Feedback and crash reports.
        FieldTools,
        // The private develop server that takes crash reports in develop mode.
        FieldToolsDevelop,
        // The update check (plain HTTP).
        Update,
        // The install manifest (HTTPS).
        UpdateManifest,
    };

    // The Natter application id ("nt" and 16 hexadecimal digits).
    static constexpr char natterAppID[] = "nt5f3a9c0e1b7d2468";
    // The KW application id (ten decimal digits).
    static constexpr char kwAppID[] = "1104862731";
    // The analytics key (two letters, four digits, "_", six digits).
    static constexpr char analyticsKey[] = "HL0731_201506";

    static constexpr char configFileName[] = "fieldlark-config.json";

    // The compiled-in configuration with the overrides applied.
    static ServiceConfig current();
    // The compiled-in configuration alone.
    static ServiceConfig defaults();

    // Scheme, host and port, without a trailing "/".
    const std::string& baseURL(Role role) const;
    const std::string& pushHost() const { return pushHost_; }
    uint16_t pushPort() const { return pushPort_; }

    // Applies the "hosts" object of a configuration; answers how many values it took.
    int applyOverrides(const nlohmann::json& configuration, std::string_view source);
    // Overrides the base URL of one role; false (and nothing changed) for an unusable value.
    bool setBaseURL(Role role, std::string_view url);
    bool setPushAddress(std::string_view hostAndPort);

    static std::string_view roleName(Role role);

private:
    ServiceConfig();
    std::string& slot(Role role);

    std::string delivery_;
    std::string gateway_;
    std::string fieldTools_;
    std::string fieldToolsDevelop_;
    std::string update_;
    std::string updateManifest_;
    std::string pushHost_;
    uint16_t pushPort_ = 2000;
};
