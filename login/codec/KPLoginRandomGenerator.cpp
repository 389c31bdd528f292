/*
 * Hands out the one process-wide lock that serializes rand and srand.
 */
#include "login/codec/KPLoginRandomGenerator.h"

std::unique_lock<std::mutex> KPLoginRandomGenerator::lock()
{
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}
