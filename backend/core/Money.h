#pragma once

// Amounts are stored as whole fen (hundredths of a yuan) and written in replies as yuan.

#include <cstdint>

namespace backend {

inline double yuan(int64_t fen) { return static_cast<double>(fen) / 100.0; }

} // namespace backend
