#include "login/KPLoginSharedTLVInfo.h"

KPLoginSharedTLVInfo::KPLoginSharedTLVInfo(KPLoginTLVInfo initial)
    : info_(std::move(initial))
{
}

std::shared_ptr<KPLoginSharedTLVInfo> KPLoginSharedTLVInfo::create(KPLoginTLVInfo initial)
{
    return std::shared_ptr<KPLoginSharedTLVInfo>(new KPLoginSharedTLVInfo(std::move(initial)));
}

KPLoginTLVInfo KPLoginSharedTLVInfo::snapshot() const
{
    std::lock_guard lock(mutex_);
    return info_;
}
