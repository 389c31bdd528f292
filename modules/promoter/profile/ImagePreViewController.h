#pragma once

// The photo preview the feedback screen opens from a filled slot once all four slots hold photos.
// It is told neither the slot nor the photo, so it shows a plain page with its title.

#include <memory>

#include "platform/uikit/UIViewController.h"

class ImagePreViewController : public platform::UIViewController {
public:
    static std::shared_ptr<ImagePreViewController> create();

    void viewDidLoad() override;

protected:
    ImagePreViewController() = default;
};
