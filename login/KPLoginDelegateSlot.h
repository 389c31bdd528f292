#pragma once

// One weak delegate slot of the facade. The facade never owns its delegates: a slot answers the
// delegate while someone else keeps it alive, and nothing afterwards. Slots are set on the main
// thread and read both there and on request workers, so each sits behind its own lock.

#include <memory>
#include <mutex>

template <class Protocol>
class KPLoginDelegateSlot {
public:
    std::shared_ptr<Protocol> get() const
    {
        std::lock_guard lock(mutex_);
        return delegate_.lock();
    }

    void set(std::weak_ptr<Protocol> delegate)
    {
        std::lock_guard lock(mutex_);
        delegate_ = std::move(delegate);
    }

private:
    mutable std::mutex mutex_;
    std::weak_ptr<Protocol> delegate_;
};
