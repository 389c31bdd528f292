#pragma once

// A request that KW sends to the application (the base of the share side's request classes). Its
// `type` names the kind: 0 asks the application for content, 1 is a share to KW, 2 asks it to
// show content.

#include <cstdint>
#include <memory>

class KWBaseReq {
public:
    static std::shared_ptr<KWBaseReq> create();
    virtual ~KWBaseReq() = default;
    KWBaseReq(const KWBaseReq&) = delete;
    KWBaseReq& operator=(const KWBaseReq&) = delete;

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }

protected:
    KWBaseReq() = default;

private:
    int32_t type_ = 0;
};
