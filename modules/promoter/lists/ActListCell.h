#pragma once

// A row of the activity list: the activity's picture over its name.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class PromotionModel;
namespace platform {
class UIImageView;
class UILabel;
} // namespace platform

class ActListCell : public platform::UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "actListCell";

    static std::shared_ptr<ActListCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // +[ActListCell height]
    static platform::CGFloat height() { return 158; }
    // +[ActListCell cellForTableView:]: a queued row, or a new one without selection look.
    static std::shared_ptr<ActListCell> cellForTableView(const std::shared_ptr<platform::UITableView>& tableView);

    // -[ActListCell updateCellWithModel:rowIndex:]
    void updateCellWithModel(const std::shared_ptr<PromotionModel>& model, long row);

    long row() const { return row_; }
    const std::shared_ptr<platform::UIImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<platform::UILabel>& nameLabel() const { return nameLabel_; }

protected:
    ActListCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    long row_ = 0;
    std::shared_ptr<platform::UIImageView> bgImageView_;
    std::shared_ptr<platform::UILabel> nameLabel_;
};
