#pragma once

// The C library generator (rand, srand) that the login library draws its request keys and its
// cipher padding from. The generator is process-wide; the library's draws take this lock for a
// whole run (a key's seeding and its 16 draws, one message's padding), so that two requests on
// different workers never interleave their sequences. Whoever seeds the generator with a fixed
// value and then draws under the lock gets a repeatable sequence, which tests rely on.

#include <mutex>

class KPLoginRandomGenerator {
public:
    KPLoginRandomGenerator() = delete;

    [[nodiscard]] static std::unique_lock<std::mutex> lock();
};
