#pragma once

// What the caller of an update check hears when the check has ended: first that it may close its
// progress view, then, when there is something to say, the text to show. Both are optional.

#include <string>

class CheckUpdateFinishedDelegate {
public:
    virtual ~CheckUpdateFinishedDelegate() = default;

    virtual void checkUpdateFinishedWithMsg(const std::string& /*msg*/) { }
    virtual void closeHudView() { }
};
