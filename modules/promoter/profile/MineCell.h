#pragma once

// A row of the profile menu: the icon, the title, the arrow, and the hairlines that frame each
// section (full width at its top and bottom, starting under the icons between its rows).

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UIImageView;
class UILabel;
}

class MineCell : public platform::UITableViewCell {
public:
    // -[MineCell initWithStyle:reuseIdentifier:]
    static std::shared_ptr<MineCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setMineCellWithTitle(const std::string& title, const std::string& iconImage, bool isTop, bool isEnd);

    const std::shared_ptr<platform::UILabel>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<platform::UIImageView>& iconIV() const { return _iconIV; }
    const std::shared_ptr<platform::UIView>& topLine() const { return _topLine; }
    const std::shared_ptr<platform::UIView>& endLine() const { return _endLine; }

protected:
    MineCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UIImageView> _iconIV;
    std::shared_ptr<platform::UILabel> _titleLabel;
    std::shared_ptr<platform::UIView> _topLine;
    std::shared_ptr<platform::UIView> _endLine;
};
