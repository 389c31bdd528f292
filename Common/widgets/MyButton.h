#pragma once

// One item of the pop-up panel (QHPopUpButton): its caption and the name of its image among the
// application's own images.

#include <memory>
#include <string>

class MyButton {
public:
    static std::shared_ptr<MyButton> create(std::string title = {}, std::string imgUrl = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& imgUrl() const { return imgUrl_; }
    void setImgUrl(std::string imgUrl) { imgUrl_ = std::move(imgUrl); }

private:
    MyButton() = default;

    std::string title_;
    std::string imgUrl_;
};
