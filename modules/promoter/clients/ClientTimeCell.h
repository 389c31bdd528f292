/*
 * Declares the row cell: create builds it and its subviews, the title and check setters update
 * them, and the accessors hand out the same label and image for direct styling.
 */
#pragma once

// A row of the drop-down choice list: its text and, for the chosen row, a check.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

namespace platform {
class UIImageView;
class UILabel;
} // namespace platform

class ClientTimeCell : public platform::UITableViewCell {
public:
    static std::shared_ptr<ClientTimeCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    void setClientTimeCellTitle(const std::string& title);
    void showCheckView(bool show);

    const std::shared_ptr<platform::UILabel>& titleLab() const { return _titleLab; }
    const std::shared_ptr<platform::UIImageView>& accessoryIV() const { return _accessoryIV; }

protected:
    // Protected so that every cell comes through create, which calls initWithStyle straight after
    // construction; before that the label and image pointers are empty.
    ClientTimeCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::shared_ptr<platform::UILabel> _titleLab;
    std::shared_ptr<platform::UIImageView> _accessoryIV;
};
