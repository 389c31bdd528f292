/*
 * Holds the account username, an extension message and a profile type for a profile request.
 * Strings start empty and profileType starts at 0, and objects come from create() since the
 * constructor is private.
 */
#pragma once

// The application's request to Natter to show an official account's profile. Carried as Natter's
// "openprofile/?" address.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class JumpToBizProfileReq final : public BaseReq {
public:
    static std::shared_ptr<JumpToBizProfileReq> create();

    const std::optional<std::string>& username() const { return username_; }
    void setUsername(std::optional<std::string> username) { username_ = std::move(username); }
    const std::optional<std::string>& extMsg() const { return extMsg_; }
    void setExtMsg(std::optional<std::string> extMsg) { extMsg_ = std::move(extMsg); }
    int32_t profileType() const { return profileType_; }
    void setProfileType(int32_t profileType) { profileType_ = profileType; }

private:
    JumpToBizProfileReq() = default;

    std::optional<std::string> username_;
    std::optional<std::string> extMsg_;
    // Stored as given; nothing here checks its range.
    int32_t profileType_ = 0;
};
