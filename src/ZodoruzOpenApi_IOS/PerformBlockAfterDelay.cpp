/*
 * Schedules a block to run once after the delay by wrapping it in a perform kept under
 * kFireBlockSelector on the target, which then calls fireBlockAfterDelay.
 */
#include "src/ZodoruzOpenApi_IOS/PerformBlockAfterDelay.h"

#include "platform/dispatch/PerformRequests.h"

namespace PerformBlockAfterDelay {

void performBlock(std::shared_ptr<void> self, std::function<void()> block, double delay)
{
    if (!block)
        return;
    platform::performSelectorAfterDelay(
        std::move(self), kFireBlockSelector, [block = std::move(block)] { fireBlockAfterDelay(block); }, delay);
}

void fireBlockAfterDelay(const std::function<void()>& block)
{
    if (block)
        block();
}

} // namespace PerformBlockAfterDelay
