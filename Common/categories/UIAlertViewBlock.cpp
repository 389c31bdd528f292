#include "Common/categories/UIAlertViewBlock.h"

#include <map>

#include "platform/foundation/ApplicationContext.h"
#include "platform/uikit/UIAlertView.h"

namespace {

class BlockAlertDelegate : public platform::UIAlertViewDelegate {
public:
    void setBlock(const std::shared_ptr<platform::UIAlertView>& alert, UIAlertViewBlock::Block block)
    {
        std::erase_if(blocks_, [](const auto& entry) { return entry.first.expired(); });
        blocks_[alert] = std::move(block);
    }

    void alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
        long buttonIndex) override
    {
        const auto found = blocks_.find(alertView);
        if (found == blocks_.end())
            return;
        // Taken out before the call: the block may show another alert and register its own.
        auto block = std::move(found->second);
        blocks_.erase(found);
        block(buttonIndex, alertView->buttonTitleAtIndex(buttonIndex).value_or(""));
    }

private:
    std::map<std::weak_ptr<platform::UIAlertView>, UIAlertViewBlock::Block, std::owner_less<>> blocks_;
};

// The blocks belong to the application that registered them, so their holder lives in its process
// and goes, with the blocks, when the process ends.
std::shared_ptr<BlockAlertDelegate> blockAlertDelegate()
{
    return platform::ApplicationContext::current()->shared<BlockAlertDelegate>(
        [] { return std::make_shared<BlockAlertDelegate>(); });
}

} // namespace

namespace UIAlertViewBlock {

void showWithTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
    const std::string& cancelButtonTitle)
{
    platform::UIAlertView::create(title, message, {}, cancelButtonTitle, {})->show();
}

std::shared_ptr<platform::UIAlertView> alertWithTitle(const std::optional<std::string>& title,
    const std::optional<std::string>& message)
{
    return platform::UIAlertView::create(title, message, blockAlertDelegate(), std::nullopt, {});
}

void handleBlock(const std::shared_ptr<platform::UIAlertView>& alert, Block block)
{
    const auto delegate = blockAlertDelegate();
    if (!alert || !block || alert->delegate() != delegate)
        return;
    delegate->setBlock(alert, std::move(block));
}

} // namespace UIAlertViewBlock
