#pragma once

// The back-end's tables. Money is kept in fen (hundredths of a yuan) as integers and turned into
// yuan only when a reply is written; times are milliseconds since 1970.
//
// `accounts` and `tickets` are shared with the account service: an account is identified by its
// login name and its pin (the id text every request carries), holds the MD5 hex digest of its
// password and a comma-separated list of roles; a ticket is random bytes issued to one account
// with its creation time and its refresh and expiry intervals in seconds.

#include <string>
#include <vector>

namespace backend::Schema {

const std::vector<std::string>& createStatements();
// Tables in an order that deletes children before parents.
const std::vector<std::string>& tablesForWipe();

} // namespace backend::Schema
