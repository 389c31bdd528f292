#pragma once

// The base of the KW share objects: title, description and the control flags (`cflag`) that ask
// KW for features of its own. Values only; the limits apply when a share is sent.
//
// The share side tells objects apart both by "is a" (a subclass counts) and by "is exactly" (the
// class itself); `isExactly<T>` is the second test, which the dispatch and the converter use
// deliberately so that an application's own subclass is refused where the design refuses it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/net/NSURL.h"

class KWApiObject {
public:
    static std::shared_ptr<KWApiObject> create() { return std::shared_ptr<KWApiObject>(new KWApiObject()); }
    virtual ~KWApiObject() = default;
    KWApiObject(const KWApiObject&) = delete;
    KWApiObject& operator=(const KWApiObject&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::optional<std::string>& description() const { return description_; }
    void setDescription(std::optional<std::string> description) { description_ = std::move(description); }
    uint64_t cflag() const { return cflag_; }
    void setCflag(uint64_t cflag) { cflag_ = cflag; }

protected:
    KWApiObject() = default;

private:
    std::optional<std::string> title_;
    std::optional<std::string> description_;
    uint64_t cflag_ = 0;
};

// Whether the object is of class T itself, not of a subclass.
template <class T>
bool isExactly(const KWApiObject* object)
{
    return object && typeid(*object) == typeid(T);
}

// Whether the object is of class T or one of its subclasses.
template <class T>
bool isKindOf(const KWApiObject* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

// A plain text.
class KWApiTextObject : public KWApiObject {
public:
    // +[KWApiTextObject objectWithText:]
    static std::shared_ptr<KWApiTextObject> objectWithText(std::optional<std::string> text)
    {
        std::shared_ptr<KWApiTextObject> object(new KWApiTextObject());
        object->text_ = std::move(text);
        return object;
    }
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }

protected:
    KWApiTextObject() = default;

private:
    std::optional<std::string> text_;
};

// KW's answer to a share: `error` as KW wrote it, and the decoded texts that came with it.
class KWApiResultObject : public KWApiObject {
public:
    static std::shared_ptr<KWApiResultObject> create()
    {
        return std::shared_ptr<KWApiResultObject>(new KWApiResultObject());
    }
    const std::optional<std::string>& error() const { return error_; }
    void setError(std::optional<std::string> error) { error_ = std::move(error); }
    const std::optional<std::string>& errorDescription() const { return errorDescription_; }
    void setErrorDescription(std::optional<std::string> text) { errorDescription_ = std::move(text); }
    const std::optional<std::string>& extendInfo() const { return extendInfo_; }
    void setExtendInfo(std::optional<std::string> text) { extendInfo_ = std::move(text); }

protected:
    KWApiResultObject() = default;

private:
    std::optional<std::string> error_;
    std::optional<std::string> errorDescription_;
    std::optional<std::string> extendInfo_;
};

// A payment order handed to KW's wallet.
class KWApiPayObject : public KWApiObject {
public:
    // +[KWApiPayObject objectWithOrderNo:AppInfo:]
    static std::shared_ptr<KWApiPayObject> objectWithOrderNo(std::optional<std::string> orderNo,
        std::optional<std::string> appInfo)
    {
        std::shared_ptr<KWApiPayObject> object(new KWApiPayObject());
        object->OrderNo_ = std::move(orderNo);
        object->AppInfo_ = std::move(appInfo);
        return object;
    }
    const std::optional<std::string>& OrderNo() const { return OrderNo_; }
    void setOrderNo(std::optional<std::string> value) { OrderNo_ = std::move(value); }
    const std::optional<std::string>& AppInfo() const { return AppInfo_; }
    void setAppInfo(std::optional<std::string> value) { AppInfo_ = std::move(value); }

protected:
    KWApiPayObject() = default;

private:
    std::optional<std::string> OrderNo_;
    std::optional<std::string> AppInfo_;
};

// A chat with a KW number.
class KWApiWPAObject : public KWApiObject {
public:
    // +[KWApiWPAObject objectWithUin:]
    static std::shared_ptr<KWApiWPAObject> objectWithUin(std::optional<std::string> uin)
    {
        std::shared_ptr<KWApiWPAObject> object(new KWApiWPAObject());
        object->uin_ = std::move(uin);
        return object;
    }
    const std::optional<std::string>& uin() const { return uin_; }
    void setUin(std::optional<std::string> uin) { uin_ = std::move(uin); }

protected:
    KWApiWPAObject() = default;

private:
    std::optional<std::string> uin_;
};

// A friend request to the holder of an open id.
class KWApiAddFriendObject : public KWApiObject {
public:
    // +[KWApiAddFriendObject objecWithOpenID:] (the design spells it so)
    static std::shared_ptr<KWApiAddFriendObject> objecWithOpenID(std::optional<std::string> openID)
    {
        std::shared_ptr<KWApiAddFriendObject> object(new KWApiAddFriendObject());
        object->openID_ = std::move(openID);
        return object;
    }
    const std::optional<std::string>& openID() const { return openID_; }
    void setOpenID(std::optional<std::string> value) { openID_ = std::move(value); }
    const std::optional<std::string>& subID() const { return subID_; }
    void setSubID(std::optional<std::string> value) { subID_ = std::move(value); }
    const std::optional<std::string>& remark() const { return remark_; }
    void setRemark(std::optional<std::string> value) { remark_ = std::move(value); }

protected:
    KWApiAddFriendObject() = default;

private:
    std::optional<std::string> openID_;
    std::optional<std::string> subID_;
    std::optional<std::string> remark_;
};

// Binding a game consortium to a KW group.
class KWApiGameConsortiumBindingGroupObject : public KWApiObject {
public:
    // +[KWApiGameConsortiumBindingGroupObject objectWithGameConsortium:unionid:zoneID:appDisplayName:]
    static std::shared_ptr<KWApiGameConsortiumBindingGroupObject> objectWithGameConsortium(std::optional<std::string>
                                                                                               signature,
        std::optional<std::string> unionid, std::optional<std::string> zoneID,
        std::optional<std::string> appDisplayName)
    {
        std::shared_ptr<KWApiGameConsortiumBindingGroupObject> object(new KWApiGameConsortiumBindingGroupObject());
        object->signature_ = std::move(signature);
        object->unionid_ = std::move(unionid);
        object->zoneID_ = std::move(zoneID);
        object->appDisplayName_ = std::move(appDisplayName);
        return object;
    }
    const std::optional<std::string>& signature() const { return signature_; }
    void setSignature(std::optional<std::string> value) { signature_ = std::move(value); }
    const std::optional<std::string>& unionid() const { return unionid_; }
    void setUnionid(std::optional<std::string> value) { unionid_ = std::move(value); }
    const std::optional<std::string>& zoneID() const { return zoneID_; }
    void setZoneID(std::optional<std::string> value) { zoneID_ = std::move(value); }
    const std::optional<std::string>& appDisplayName() const { return appDisplayName_; }
    void setAppDisplayName(std::optional<std::string> value) { appDisplayName_ = std::move(value); }

protected:
    KWApiGameConsortiumBindingGroupObject() = default;

private:
    std::optional<std::string> signature_;
    std::optional<std::string> unionid_;
    std::optional<std::string> zoneID_;
    std::optional<std::string> appDisplayName_;
};
