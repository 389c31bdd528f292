#include "modules/promoter/HomeEntries.h"

#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/HotModel.h"
#include "Common/models/ShareModel.h"
#include "Common/net/ServiceConfig.h"
#include "modules/promoter/web/ExchequerWebViewVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

namespace HomeEntries {

void pushHidingBottomBar(const platform::UIViewController& from,
    const std::shared_ptr<platform::UIViewController>& screen)
{
    screen->setHidesBottomBarWhenPushed(true);
    if (auto navigation = from.navigationController())
        navigation->pushViewController(screen, true);
}

void goWebViewPageWithUrl(const platform::UIViewController& from, const std::string& url)
{
    auto page = PublicWebViewVC::create();
    page->setUrlString(url);
    pushHidingBottomBar(from, page);
}

void goWebViewWithHotGood(const platform::UIViewController& from, const HotModel& model,
    std::shared_ptr<const platform::UIImage> shown)
{
    auto page = PublicWebViewVC::create();
    page->setUrlString(model.linkUrl());
    page->setIsShowShareBtn(true);
    auto share = ShareModel::create();
    share->setShareTitle(std::string("热卖商品"));
    share->setShareLinkUrl(model.linkUrl());
    share->setShareDescription(model.wareName());
    share->setShareImgUrl(model.imageUrl());
    if (shown)
        share->setShareImg(std::move(shown));
    page->setShareModel(std::move(share));
    pushHidingBottomBar(from, page);
}

void goExchequerWebViewWith(const platform::UIViewController& from, const std::string& url)
{
    auto page = ExchequerWebViewVC::create();
    page->setUrlString(url);
    pushHidingBottomBar(from, page);
}

void toCredit(const platform::UIViewController& from, const std::string& curPage)
{
    const auto credit = ServiceConfig::current().pageURL(ServiceConfig::Page::Credit);
    goWebViewPageWithUrl(from, credit);
    UIViewControllerHVK::QHMAClickWithID(from, "QHcountry_i_201507214|1", curPage, credit);
}

void toWallet(const platform::UIViewController& from, const std::string& curPage)
{
    const auto wallet = ServiceConfig::current().pageURL(ServiceConfig::Page::Wallet);
    goExchequerWebViewWith(from, wallet);
    UIViewControllerHVK::QHMAClickWithID(from, "QHcountry_i_201507214|2", curPage, wallet);
}

void toQHapp(const platform::UIViewController& from, const std::string& curPage)
{
    const auto config = ServiceConfig::current();
    const std::string downloadPage = config.pageURL(ServiceConfig::Page::Download);
    UIViewControllerHVK::QHMAClickWithID(from, "QHcountry_i_201507214|4", curPage, downloadPage);
    const auto application = platform::UIApplication::sharedApplication();
    if (!application)
        return;
    const auto shopping = platform::NSURL::URLWithString(ServiceConfig::shoppingApplicationURL);
    if (application->canOpenURL(shopping)) {
        application->openURL(shopping);
        return;
    }
    const auto download = platform::NSURL::URLWithString(downloadPage);
    if (application->canOpenURL(download))
        application->openURL(download);
}

void toRecharge(const platform::UIViewController& from, const std::string& curPage)
{
    const std::string rechargePage = ServiceConfig::current().pageURL(ServiceConfig::Page::Recharge);
    UIViewControllerHVK::QHMAClickWithID(from, "QHcountry_i_201507214|5", curPage, rechargePage);
    goWebViewPageWithUrl(from, rechargePage);
}

} // namespace HomeEntries
