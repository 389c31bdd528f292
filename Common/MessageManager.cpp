#include "Common/MessageManager.h"

#include "Common/AppDelegateInterface.h"

std::shared_ptr<MessageManager> MessageManager::sharedMessageManager()
{
    static std::shared_ptr<MessageManager> shared(new MessageManager());
    return shared;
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
