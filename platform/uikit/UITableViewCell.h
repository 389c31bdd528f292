#pragma once

// A row of a table. Its content goes in contentView (the standard styles put textLabel,
// detailTextLabel and imageView there); the accessory (a check mark, a disclosure chevron, or a
// view of the owner's) sits at the right, 15 points from the edge, and the content view ends 10
// points before it. The separator line is a subview drawn by the table's settings.
//
// A cell is made with its style and reuse identifier; a subclass overrides initWithStyle (calling
// the base first) to add its own subviews, as on the platform:
//
//   std::shared_ptr<MineCell> MineCell::create(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
//   {
//       std::shared_ptr<MineCell> cell(new MineCell());
//       cell->initWithStyle(style, std::move(reuseIdentifier));
//       return cell;
//   }
//
// A cell taken back by dequeueReusableCellWithIdentifier keeps its subviews and state; the table
// calls prepareForReuse first. A tap on the cell (a touch that ends on it) selects its row through
// the table.

#include "platform/uikit/UIView.h"

#include <optional>
#include <string>

namespace platform {

class UIImageView;
class UILabel;
class UITableView;

enum UITableViewCellStyle {
    UITableViewCellStyleDefault,
    UITableViewCellStyleValue1,
    UITableViewCellStyleValue2,
    UITableViewCellStyleSubtitle,
};

enum UITableViewCellAccessoryType {
    UITableViewCellAccessoryNone,
    UITableViewCellAccessoryDisclosureIndicator,
    UITableViewCellAccessoryDetailDisclosureButton,
    UITableViewCellAccessoryCheckmark,
    UITableViewCellAccessoryDetailButton,
};

enum UITableViewCellSelectionStyle {
    UITableViewCellSelectionStyleNone,
    UITableViewCellSelectionStyleBlue,
    UITableViewCellSelectionStyleGray,
    UITableViewCellSelectionStyleDefault,
};

class UITableViewCell : public UIView {
public:
    static std::shared_ptr<UITableViewCell> create(UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    UITableViewCellStyle style() const { return style_; }
    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }

    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    // Null for the default style.
    const std::shared_ptr<UILabel>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // Replaces the built-in accessory when set.
    const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<UIView> view);
    // The accessory on screen: the accessory view, the built-in one, or null.
    std::shared_ptr<UIView> visibleAccessoryView() const;

    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    // Shown behind the content while selected or highlighted, unless the selection style is none.
    std::shared_ptr<UIView> selectedBackgroundView();
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<UIView> view);

    UIEdgeInsets separatorInset() const { return separatorInset_; }
    // A cell whose inset was set keeps it; otherwise it takes its table's.
    void setSeparatorInset(const UIEdgeInsets& insets);
    const std::shared_ptr<UIView>& separatorView() const { return separatorView_; }

    virtual void prepareForReuse();

    void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void layoutSubviews() override;

protected:
    UITableViewCell() = default;
    // The designated initialiser: a cell of 320 by 44 points with its standard subviews.
    virtual void initWithStyle(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);

private:
    friend class UITableView;
    void setTable(const std::weak_ptr<UITableView>& table) { table_ = table; }
    // The table's separator look for this row.
    void setSeparator(bool visible, const UIColor& color, const UIEdgeInsets& tableInset);
    void updateSelectionLook();
    void layoutStandardLabels(const CGRect& content);

    UITableViewCellStyle style_ = UITableViewCellStyleDefault;
    std::optional<std::string> reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    std::shared_ptr<UIView> accessoryView_;
    std::shared_ptr<UIView> builtInAccessory_;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
    bool selected_ = false;
    bool highlighted_ = false;
    std::shared_ptr<UIView> selectedBackgroundView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> separatorView_;
    UIEdgeInsets separatorInset_ { 0, 15, 0, 0 };
    bool separatorInsetSet_ = false;
    std::weak_ptr<UITableView> table_;
    bool touchTracking_ = false;
};

} // namespace platform
