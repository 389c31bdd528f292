#pragma once

// The base of the KW share objects: title, description and the control flags (`cflag`) that ask
// KW for features of its own. Values only; the limits apply when a share is sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KWApiObject {
public:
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
