#pragma once

// The KW library's record of the calls the application made into it, for tests that check the
// application's start-up and routing on the real library classes. One record per facade class in
// each application's process; the observer is called outside the lock, so it may read the
// library's state.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class KWCallRecord {
public:
    void record(std::string call);
    std::vector<std::string> calls() const;
    void setObserver(std::function<void(std::string_view call)> observer);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::function<void(std::string_view)> observer_;
};
