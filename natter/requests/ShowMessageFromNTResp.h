#pragma once

// The application's answer to Natter's request to show a message (exchange record, command 1070).

#include <memory>

#include "natter/requests/BaseResp.h"

class ShowMessageFromNTResp final : public BaseResp {
public:
    static std::shared_ptr<ShowMessageFromNTResp> create();

private:
    ShowMessageFromNTResp() = default;
};
