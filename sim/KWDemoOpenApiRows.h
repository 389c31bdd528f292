#pragma once

// The rows of "KW接口" that call the facade's open-API operations, dialogs and controls: each
// answers the text shown under its row; the answers of the calls reach the session delegate.

#include <string>

#include "sim/KWDemoRows.h"

namespace sim {

std::string kwDemoUserInfo(const KWDemoCalls& calls);
std::string kwDemoAlbums(const KWDemoCalls& calls);
std::string kwDemoPhotos(const KWDemoCalls& calls);
std::string kwDemoVip(const KWDemoCalls& calls);
std::string kwDemoFriends(const KWDemoCalls& calls);
std::string kwDemoTopic(const KWDemoCalls& calls);
std::string kwDemoUploadPicture(const KWDemoCalls& calls);
std::string kwDemoGenericRequest(const KWDemoCalls& calls);
std::string kwDemoCancelAll(const KWDemoCalls& calls);
std::string kwDemoSessionState(const KWDemoCalls& calls);

} // namespace sim
