#pragma once

// The messages screen, root of the third tab: announcements and system messages in a tab
// container, each list's unread count on its tab.
//
// FIXME: the lists, the message store's rows and the container are not here yet; the screen
// counts the refreshes the application delegate asks of it and remembers the list shown.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class MsgVC : public platform::UIViewController {
public:
    // +[MsgVC new]
    static std::shared_ptr<MsgVC> create();

    // -[MsgVC refreshNavBarBadgeNume]
    void refreshNavBarBadgeNume();
    // -[MsgVC barChangeTo:]: the list at that index is shown (its messages become read).
    void barChangeTo(long index);

    long refreshCount() const { return refreshCount_; }
    long selectedList() const { return selectedList_; }

protected:
    MsgVC() = default;

private:
    long refreshCount_ = 0;
    long selectedList_ = 0;
};
