#pragma once

// One kind tile of the product street: a light grey tile filled by the kind's picture. The kind's
// name is not shown (the picture carries it).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UIImageView;
}

class QHStreetView : public platform::UIView {
public:
    // -[QHStreetView initWithFrame:]
    static std::shared_ptr<QHStreetView> create(const platform::CGRect& frame);

    // -[QHStreetView setStreetViewTitle:imageUrl:]
    void setStreetViewTitle(const std::optional<std::string>& title, const std::optional<std::string>& imageUrl);

    const std::shared_ptr<platform::UIImageView>& iconIV() const { return iconIV_; }

protected:
    QHStreetView() = default;

private:
    std::shared_ptr<platform::UIImageView> iconIV_;
};
