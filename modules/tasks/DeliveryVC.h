#pragma once

// The delivery task screen: lists of tasks to hand over, to deliver and done, in a tab container.
//
// FIXME: the lists, the delivery store and the sign and reject actions are not here yet; the
// screen exists so the home screen can open it and answers its container's tab changes.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class DeliveryVC : public platform::UIViewController {
public:
    static std::shared_ptr<DeliveryVC> create();

    // -[DeliveryVC barChangeTo:]: the list at that index reloads from the store; an index past
    // the lists does nothing.
    void barChangeTo(long index);

    // The number of lists the screen shows.
    static constexpr long listCount = 3;
    // How many times a list was reloaded, for each list.
    long reloadCount(long index) const;

protected:
    DeliveryVC() = default;

private:
    long reloads_[listCount] = {};
};
