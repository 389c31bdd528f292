#include "Common/MessageManager.h"

#include "Common/AppDelegateInterface.h"
#include "platform/foundation/ApplicationContext.h"

std::shared_ptr<MessageManager> MessageManager::sharedMessageManager()
{
    return platform::ApplicationContext::current()->shared<MessageManager>(
        [] { return std::shared_ptr<MessageManager>(new MessageManager()); });
}

void MessageManager::initMessageData()
{
    appDel_ = AppDelegateInterface::shared();
    polling_ = true;
}

void MessageManager::stopMessageRequest()
{
    polling_ = false;
}
