#pragma once

// What the network manager's progress view tells its owner: it was tapped.

class NetHUDProtocal {
public:
    virtual ~NetHUDProtocal() = default;
    virtual void hudTapAction() = 0;
};
