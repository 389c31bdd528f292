#pragma once

// What the channel offers the application: a request from Orchard or KW, which the application
// handles (YES) or declines (NO, and Orchard hears -1). Both methods are optional; a delegate
// says it answers `onZodoruzReq` by overriding `answersOnZodoruzReq`.

#include <memory>

class ZodoruzApiReq;
class ZodoruzApiResp;

class ZodoruzApiInterfaceDelegate {
public:
    virtual ~ZodoruzApiInterfaceDelegate() = default;
    virtual bool answersOnZodoruzReq() const { return false; }
    virtual bool onZodoruzReq(const std::shared_ptr<ZodoruzApiReq>&) { return true; }
    // The library never sends a response to the application.
    virtual void onZodoruzResp(const std::shared_ptr<ZodoruzApiResp>&) { }
};
