/*
 * Holds one pair of caption and image name; create moves both strings in.
 */
#include "Common/widgets/MyButton.h"

std::shared_ptr<MyButton> MyButton::create(std::string title, std::string imgUrl)
{
    std::shared_ptr<MyButton> item(new MyButton());
    item->title_ = std::move(title);
    item->imgUrl_ = std::move(imgUrl);
    return item;
}
