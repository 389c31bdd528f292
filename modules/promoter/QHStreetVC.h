#pragma once

// The product street, root of the second tab.
//
// FIXME: the catalogue, its categories, hot goods and activities are not here yet.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class QHStreetVC : public platform::UIViewController {
public:
    // +[QHStreetVC new]
    static std::shared_ptr<QHStreetVC> create();

protected:
    QHStreetVC() = default;
};
