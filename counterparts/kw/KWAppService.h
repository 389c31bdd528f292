#pragma once

// The calls the KW and Orchard applications make to their open platform's side for them
// ("http://kwapp.fieldlark.test/kwapp/…"): the signed-in user's friends, a share to store, the
// Orchard feed. Each answers once on the main queue with the decoded JSON object of a 2xx reply,
// or with nothing and a reason to show.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace counterparts::kw {

using KWAppAnswer = std::function<void(std::optional<nlohmann::json> answer, std::string problem)>;

// `target` is the path and query under the host ("/kwapp/friends?uin=10001"); a body makes it a
// POST of that JSON.
void callKWApp(const std::string& target, const std::optional<nlohmann::json>& body, KWAppAnswer answer);

} // namespace counterparts::kw
