#pragma once

// The host of a drop-down choice list (ClientTimeView): told the index of the row chosen.

class ClientTimeViewDelegate {
public:
    virtual ~ClientTimeViewDelegate() = default;
    virtual void selectClientWithIndex(long index) = 0;
};
