#pragma once

// One online configuration of the statistics module: type 1 steers the module, type 2 holds the
// application's own properties. A reply carries it as {"c": content, "v": version, "m": digest};
// the store keeps it as one row of its `config` table.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct STANTODataConfig {
    std::uint32_t type = 0;
    // The content object as compact JSON text.
    std::string content;
    std::string md5;
    std::uint32_t version = 0;

    // Takes "m", "c" and "v" of a reply's entry; false (keeping nothing) when one is missing or of
    // the wrong kind.
    bool decode(const nlohmann::json& dictionary);
    // Writes the version under "v" into `dictionary` when there is one.
    void encodeWithNoContent(nlohmann::json* dictionary) const;
};
