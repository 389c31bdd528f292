#pragma once

// The facade's request state as its requests share it: one KPLoginTLVInfo behind one lock. The
// facade writes each operation's inputs on the caller's thread; the engine and the command
// classes write timing, reply codes, tickets and captcha keys on request workers; every frame is
// encoded from a snapshot taken under the lock, so no encoder reads a half-written state.
//
//   tlvInfo->update([&](KPLoginTLVInfo& info) { info.setAccount(account); });
//   int32_t seq = tlvInfo->read([](const KPLoginTLVInfo& info) { return info.seq(); });
//   KPLoginTLVInfo frozen = tlvInfo->snapshot();
//
// The callables run under the lock: they must not call back into the same object.

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "login/codec/KPLoginTLVInfo.h"

class KPLoginSharedTLVInfo {
public:
    static std::shared_ptr<KPLoginSharedTLVInfo> create(KPLoginTLVInfo initial = {});

    KPLoginSharedTLVInfo(const KPLoginSharedTLVInfo&) = delete;
    KPLoginSharedTLVInfo& operator=(const KPLoginSharedTLVInfo&) = delete;

    KPLoginTLVInfo snapshot() const;

    template <typename F>
    auto read(F&& reader) const -> std::invoke_result_t<F, const KPLoginTLVInfo&>
    {
        std::lock_guard lock(mutex_);
        return std::forward<F>(reader)(static_cast<const KPLoginTLVInfo&>(info_));
    }

    template <typename F>
    void update(F&& writer)
    {
        std::lock_guard lock(mutex_);
        std::forward<F>(writer)(info_);
    }

private:
    explicit KPLoginSharedTLVInfo(KPLoginTLVInfo initial);

    mutable std::mutex mutex_;
    KPLoginTLVInfo info_;
};
