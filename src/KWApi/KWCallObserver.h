#pragma once

// Where the KW library tells a test the calls the application makes into it, for tests that check
// the application's start-up and routing on the real library classes. One per facade class in
// each application's process; the observer is called outside the lock, so it may read the
// library's state.

#include <functional>
#include <mutex>
#include <string_view>

class KWCallObserver {
public:
    void tell(std::string_view call) const;
    void setObserver(std::function<void(std::string_view call)> observer);

private:
    mutable std::mutex mutex_;
    std::function<void(std::string_view)> observer_;
};
