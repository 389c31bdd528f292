#include "src/KWApi/KWCallObserver.h"

void KWCallObserver::tell(std::string_view call) const
{
    std::function<void(std::string_view)> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer)
        observer(call);
}

void KWCallObserver::setObserver(std::function<void(std::string_view call)> observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}
