#include "login/KPLoginBusyFlag.h"

std::shared_ptr<KPLoginBusyFlag> KPLoginBusyFlag::create()
{
    return std::shared_ptr<KPLoginBusyFlag>(new KPLoginBusyFlag());
}

std::optional<KPLoginBusyFlag::Owner> KPLoginBusyFlag::tryBlock()
{
    Owner mark = nextOwner_.fetch_add(1);
    if (mark == kNoOwner)
        mark = nextOwner_.fetch_add(1);
    Owner expected = kNoOwner;
    if (!owner_.compare_exchange_strong(expected, mark))
        return std::nullopt;
    return mark;
}

bool KPLoginBusyFlag::clear(Owner owner)
{
    if (owner == kNoOwner)
        return false;
    Owner expected = owner;
    return owner_.compare_exchange_strong(expected, kNoOwner);
}
