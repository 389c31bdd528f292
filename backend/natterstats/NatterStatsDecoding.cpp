/*
 * Deciphers and unpacks statistics uploads. rc4 runs the keystream over a copy of its input, so
 * the same call both enciphers and deciphers. decodeBody picks the body's form by its
 * Content-Encoding and deciphers the whole body; for the gzip form it then checks the leading
 * length against what AnalyticsDecoding::gunzip inflates.
 */
#include "backend/natterstats/NatterStatsDecoding.h"

#include "backend/analytics/AnalyticsDecoding.h"

#include <array>
#include <cstdint>

namespace backend {

std::string NatterStatsDecoding::rc4(std::string_view data, std::string_view key)
{
    std::array<uint8_t, 256> state {};
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = static_cast<uint8_t>(i);
    // An empty key returns the data unchanged; this must come before the key schedule, whose key[i
    // % key.size()] would divide by zero.
    if (key.empty())
        return std::string(data);
    uint8_t j = 0;
    for (size_t i = 0; i < state.size(); ++i) {
        j = static_cast<uint8_t>(j + state[i] + static_cast<uint8_t>(key[i % key.size()]));
        std::swap(state[i], state[j]);
    }
    std::string out(data);
    uint8_t x = 0;
    uint8_t y = 0;
    for (auto& c : out) {
        x = static_cast<uint8_t>(x + 1);
        y = static_cast<uint8_t>(y + state[x]);
        std::swap(state[x], state[y]);
        c = static_cast<char>(static_cast<uint8_t>(c) ^ state[static_cast<uint8_t>(state[x] + state[y])]);
    }
    return out;
}

NatterStatsDecoding::Decoded NatterStatsDecoding::decodeBody(std::string_view body, std::string_view contentEncoding,
    size_t inflateCap)
{
    if (body.empty())
        return { std::nullopt, "empty body" };
    if (contentEncoding == "rc4")
        return { rc4(body), {} };
    if (contentEncoding != "rc4,gzip")
        return { std::nullopt, "Content-Encoding must be rc4 or rc4,gzip" };
    // Checked before deciphering, because the four prefix bytes are read straight from the
    // deciphered copy and RC4 keeps the length.
    if (body.size() < 4)
        return { std::nullopt, "shorter than its length prefix" };
    const std::string plain = rc4(body);
    const auto* prefix = reinterpret_cast<const unsigned char*>(plain.data());
    // The prefix is enciphered along with the gzip data; bytes 00 00 01 02 give 258, and the
    // inflated text must be exactly that long.
    const uint64_t length = (uint64_t { prefix[0] } << 24) | (uint64_t { prefix[1] } << 16)
        | (uint64_t { prefix[2] } << 8) | uint64_t { prefix[3] };
    const auto inflated = AnalyticsDecoding::gunzip(std::string_view(plain).substr(4), inflateCap);
    if (!inflated.bytes) {
        switch (inflated.error) {
        case AnalyticsDecoding::InflateError::OverCap:
            return { std::nullopt, "inflates past its cap" };
        case AnalyticsDecoding::InflateError::Truncated:
            return { std::nullopt, "not gzip: truncated" };
        // NotGzip leaves the switch and shares the last message.
        case AnalyticsDecoding::InflateError::NotGzip:
            break;
        }
        return { std::nullopt, "not one gzip member" };
    }
    if (inflated.bytes->size() != length)
        return { std::nullopt, "the length prefix is not the inflated length" };
    return { *inflated.bytes, {} };
}

} // namespace backend
