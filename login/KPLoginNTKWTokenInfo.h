#pragma once

// The Natter or KW token set of a social login, held by the facade as `ntkwTokenInfo`. A plain
// value record: the facade replaces it as a whole, never in place.

#include <cstdint>
#include <optional>
#include <string>

class KPLoginNTKWTokenInfo {
public:
    bool operator==(const KPLoginNTKWTokenInfo&) const = default;

    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> accessToken) { accessToken_ = std::move(accessToken); }
    // Seconds.
    int32_t expireTime() const { return expireTime_; }
    void setExpireTime(int32_t expireTime) { expireTime_ = expireTime; }
    const std::optional<std::string>& refreshToken() const { return refreshToken_; }
    void setRefreshToken(std::optional<std::string> refreshToken) { refreshToken_ = std::move(refreshToken); }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> openID) { openID_ = std::move(openID); }
    const std::optional<std::string>& scope() const { return scope_; }
    void setScope(std::optional<std::string> scope) { scope_ = std::move(scope); }

private:
    std::optional<std::string> accessToken_;
    int32_t expireTime_ = 0;
    std::optional<std::string> refreshToken_;
    std::optional<std::string> openID_;
    std::optional<std::string> scope_;
};
