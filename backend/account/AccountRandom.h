#pragma once

// Random texts the account service hands out: SMS codes, QR keys, bind tokens. Drawn from
// OpenSSL's generator; nothing when it cannot give bytes.

#include <cstddef>
#include <optional>
#include <string>

namespace backend::AccountRandom {

// `bytes` random bytes as lower-case hexadecimal (twice as many characters).
std::optional<std::string> hex(size_t bytes);
// `count` decimal digits.
std::optional<std::string> digits(size_t count);

} // namespace backend::AccountRandom
