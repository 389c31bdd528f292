#pragma once

// The pickup task screen: the pending and done pickup lists in a tab container, with the number
// of unread pickup tasks as the badge of both tabs.
//
// FIXME: the lists and the pickup store are not here yet; the unread count the badges show is
// the one set on the screen until the store gives it.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIViewController.h"

class PickupVC : public platform::UIViewController {
public:
    static std::shared_ptr<PickupVC> create();

    // -[PickupVC showUnreadPickupNum]: the first tab's badge shows the unread count ("%d"), the
    // second "0".
    void showUnreadPickupNum();
    // -[PickupVC barChangeTo:]: does nothing.
    void barChangeTo(long index);

    void setUnreadPickupCount(int count) { unreadCount_ = count; }
    const std::string& badge(int tab) const { return badges_[tab == 0 ? 0 : 1]; }

protected:
    PickupVC() = default;

private:
    int unreadCount_ = 0;
    std::string badges_[2];
};
