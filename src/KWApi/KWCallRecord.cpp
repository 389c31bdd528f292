#include "src/KWApi/KWCallRecord.h"

void KWCallRecord::record(std::string call)
{
    std::function<void(std::string_view)> observer;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        observer = observer_;
    }
    if (observer)
        observer(call);
}

std::vector<std::string> KWCallRecord::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void KWCallRecord::setObserver(std::function<void(std::string_view call)> observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}
