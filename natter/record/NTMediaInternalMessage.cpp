/*
 * Builds an empty flat media message, since its constructor is private.
 */
#include "natter/record/NTMediaInternalMessage.h"

std::shared_ptr<NTMediaInternalMessage> NTMediaInternalMessage::message()
{
    return std::shared_ptr<NTMediaInternalMessage>(new NTMediaInternalMessage());
}
