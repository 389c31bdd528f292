#pragma once

// The home screen, root of the first tab, made once with the tab bar and kept for the whole run.
// A table without rows whose header view carries the page, top to bottom: the user banner (the
// promoter's name, cooperation point and this month's sales and expected commission), eight
// business tiles, today's hot goods in a sideways strip, four promotion tiles and a looping
// banner. The page has no navigation bar of its own: it hides the bar while it shows.
//
// Each appearance sends three requests under the network manager's progress view, when a user pin
// exists: the home figures, the hot goods and the activities of five advertising slots. Replies are
// judged with HVKReplyEnvelope: only a reply that is surely a success changes the labels, the lists
// or the stored values. The home reply is the one writer of "stationCode" and "tgid" in the user
// defaults (an absent or null value keeps what is stored); the account they and the labels belong
// to is kept beside them ("homeInfoPin"), so when another account signs in the page clears the
// labels and both values before its first request, and a late reply for the previous account is
// dropped.
//
// Every screen it opens is pushed on its navigation controller with the bottom bar hidden. The
// completions hold the page weakly, and so do the banner's content and tap blocks (the banner is
// the page's own view, so a strong capture would be a cycle). The tab bar controller forwards the
// in-app task banners' taps to `pushDeliveryVC` and `pushPickupVC`.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/widgets/ShareButton.h"
#include "modules/promoter/lists/HotListTableVC.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class HotModel;
class PromotionModel;
class QHCycleScrollView;
class VcNetManager;
namespace platform {
class UIButton;
class UILabel;
class UIScrollView;
} // namespace platform

class HomePageTableVC : public platform::UIViewController,
                        public platform::UITableViewDelegate,
                        public platform::UITableViewDataSource,
                        public ShareButtonDelegate {
public:
    // +[HomePageTableVC new]
    static std::shared_ptr<HomePageTableVC> create();
    ~HomePageTableVC() override;

    // The slots whose activities the page shows: four promotion tiles and the banner.
    static constexpr char promotionSlotIds[] = "17,18,7,8,36";
    // Header heights with and without hot goods.
    static constexpr platform::CGFloat headerHeightWithHotGoods = 963;
    static constexpr platform::CGFloat headerHeightWithoutHotGoods = 822;
    // The user-defaults key naming the account (escaped pin) that "stationCode", "tgid" and the
    // shown figures belong to.
    static constexpr char homeInfoPinKey[] = "homeInfoPin";

    void viewDidLoad() override;
    // Sends the three requests, hides the bar, sets the default status bar style and the page view.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The three requests, when a user pin exists.
    void loadData();
    void asynRequestloadData();
    void asynRequestHotGoodsData();
    void asynRequestPromotionData();
    // What the three requests do with a reply (nothing for a reply that is not surely a success);
    // the home reply is taken only while `pin`, the account it was asked for, is the page's.
    void handleHomeReply(const std::optional<std::string>& pin, const std::optional<nlohmann::json>& reply);
    void handleHotGoodsReply(const std::optional<nlohmann::json>& reply);
    void handlePromotionReply(const std::optional<nlohmann::json>& reply);

    // The business tiles (ShareButtonDelegate); the tile's tag is 100 plus its index.
    void clickedShareButton(const std::shared_ptr<ShareButton>& button) override;
    void toQHapp();
    void toRecharge();
    void toHomeMore();
    void pushOnlineVC();
    void goWebViewPageWithUrl(const std::string& url);
    void goExchequerWebViewWith(const std::string& url);
    // The task screens, for the in-app task banners; nothing on the page calls them.
    void pushDeliveryVC();
    void pushPickupVC();

    // Hot goods, promotions and banner.
    void refreshHotView();
    void handleHotViewShow(bool show);
    void refreshPromotionView();
    void refreshCycleScrollview();
    void clickedHotItem(const std::shared_ptr<platform::UIButton>& button);
    void clickedPromotion(const std::shared_ptr<platform::UIButton>& button);
    void clickedMoreHotGoods();
    void clickedMorePromotionGoods();
    // The banner's tap, given the index of the page shown.
    void clickedBannerPage(int index);
    void goWebViewWithModel(const std::shared_ptr<HotModel>& model, long index);
    void goWebViewPageWithProModel(const std::shared_ptr<PromotionModel>& model);

    // A table of no rows: the page is its header.
    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::UITableView>& tableView, long section) override;
    std::shared_ptr<platform::UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<
                                                                                  platform::UITableView>& tableView,
        const platform::NSIndexPath& indexPath) override;
    std::optional<platform::CGFloat> tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::UITableView>&
                                                                          tableView,
        const platform::NSIndexPath& indexPath) override;

    // The views and lists, for drivers and checks.
    const std::shared_ptr<platform::UITableView>& homeTableView() const { return homeTableView_; }
    const std::shared_ptr<platform::UIView>& headerTableView() const { return headerTableView_; }
    const std::shared_ptr<platform::UILabel>& userNameLab() const { return userNameLab_; }
    const std::shared_ptr<platform::UILabel>& helloLab() const { return helloLab_; }
    const std::shared_ptr<platform::UILabel>& cooperationNameLab() const { return cooperationNameLab_; }
    const std::shared_ptr<platform::UILabel>& monthSaleNum() const { return monthSaleNum_; }
    const std::shared_ptr<platform::UILabel>& commissionNum() const { return commissionNum_; }
    const std::shared_ptr<platform::UIView>& businessView() const { return businessView_; }
    const std::shared_ptr<platform::UIView>& todayHotView() const { return todayHotView_; }
    const std::shared_ptr<platform::UIView>& splitLine() const { return splitLine_; }
    const std::shared_ptr<platform::UIView>& bLine() const { return bLine_; }
    const std::shared_ptr<platform::UIScrollView>& hotSV() const { return hotSV_; }
    const std::shared_ptr<platform::UIView>& promotionView() const { return promotionView_; }
    const std::shared_ptr<QHCycleScrollView>& cycleScrollView() const { return cycleScrollView_; }
    const std::shared_ptr<HotModelList>& rexiaoArray() const { return rexiaoArray_; }
    const std::shared_ptr<HotModelList>& cunminArray() const { return cunminArray_; }
    const std::vector<std::shared_ptr<PromotionModel>>& promotionArray() const { return promotionArray_; }
    const std::vector<std::shared_ptr<PromotionModel>>& bannerArray() const { return bannerArray_; }
    const std::shared_ptr<VcNetManager>& vcNetManger() const { return vcNetManger_; }

protected:
    HomePageTableVC() = default;

private:
    void addTableView();
    void addUserView();
    void addBusinessView();
    void addTodayHotView();
    void addPromotionView();
    void addCycleBannerView();
    // A section's icon, title, "更多" button and hairlines under the title row.
    void addSectionTitle(const std::shared_ptr<platform::UIView>& section, const std::string& icon,
        const std::string& title, void (HomePageTableVC::*more)());
    // Clears the labels, "stationCode" and "tgid" when they belong to another account than `pin`,
    // and records `pin` as their account.
    void adoptAccount(const std::string& pin);
    void sendPageView();

    std::shared_ptr<platform::UITableView> homeTableView_;
    std::shared_ptr<platform::UIView> headerTableView_;
    std::shared_ptr<platform::UIView> userView_;
    std::shared_ptr<platform::UILabel> userNameLab_;
    std::shared_ptr<platform::UILabel> helloLab_;
    std::shared_ptr<platform::UILabel> cooperationNameLab_;
    std::shared_ptr<platform::UILabel> monthSaleNum_;
    std::shared_ptr<platform::UILabel> commissionNum_;
    std::shared_ptr<platform::UIView> businessView_;
    std::shared_ptr<platform::UIView> todayHotView_;
    std::shared_ptr<platform::UIView> tLine_;
    std::shared_ptr<platform::UIView> bLine_;
    std::shared_ptr<platform::UIView> splitLine_;
    std::shared_ptr<platform::UIScrollView> hotSV_;
    std::shared_ptr<platform::UIView> promotionView_;
    std::shared_ptr<QHCycleScrollView> cycleScrollView_;
    std::vector<std::string> titleArray_;
    std::vector<std::string> businessImageArray_;
    // Shared with the hot goods lists the "更多" button opens, which show them as they are.
    std::shared_ptr<HotModelList> rexiaoArray_ = std::make_shared<HotModelList>();
    std::shared_ptr<HotModelList> cunminArray_ = std::make_shared<HotModelList>();
    std::vector<std::shared_ptr<PromotionModel>> promotionArray_;
    std::vector<std::shared_ptr<PromotionModel>> bannerArray_;
    std::shared_ptr<VcNetManager> vcNetManger_;
};
