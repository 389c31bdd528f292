#pragma once

// The whole application signed in as the demo promoter on a simulated phone against
// fieldlark-backend, on its home tab with the home page's first answers in, the retailer's sites
// mapped to the back-end's retailer pages as the simulator maps them; with what the web pages'
// and the sharing tests read: the back-end's request log, the page's plain form, the phone's
// Natter, and the phone's KW, which show what they are handed and answer as the person taps.

#include "tests/app/LoginScreenSupport.h"

#include <strings.h>

#include "Common/models/ShareModel.h"
#include "app/MainTabBarVC.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "modules/tasks/HomePageTableVC.h"
#include "natter/NTApi.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/support/NatterOnPhone.h"

namespace fieldlark::test {

class RetailerPagesTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The retailer's sites, as the simulator maps them.
        for (const char* host : { "rural.fieldlark.test", "finance.fieldlark.test", "recharge.fieldlark.test",
                 "user.fieldlark.test", "union.fieldlark.test", "item.fieldlark.test", "order.fieldlark.test" })
            platform::NetworkHostMap::shared().mapHost(host, 80, ports_.retailerPages);
        logInAs("demo_promoter", "fieldlark123");
        ASSERT_TRUE(runUntil([&] { return home() && finishedRequests(*home()) >= 3; }));
        driver->settle();
    }

    std::shared_ptr<HomePageTableVC> home() const { return app->rootVC()->homePageVC(); }
    std::shared_ptr<platform::UIViewController> top() const
    {
        return app->rootVC()->homeNavController()->topViewController();
    }
    // The exchange record the Natter library left under the application's AppID on the general
    // pasteboard, read with the platform's codec; nothing when none is there (Natter takes it as
    // it reads it).
    std::optional<nlohmann::json> natterRecordLeft() const
    {
        const auto bytes
            = platform::UIPasteboard::generalPasteboardOnDevice(*phone->device())->dataForPasteboardType("content");
        if (!bytes || bytes->empty())
            return std::nullopt;
        const auto all = platform::NSPropertyListSerialization::propertyListWithData(*bytes);
        if (!all.hasValue() || !all.value().contains(ServiceConfig::natterAppID))
            return std::nullopt;
        return all.value()[ServiceConfig::natterAppID];
    }
    // Each share KW was opened with, in order, as KW's log keeps it: {"url", "source", "read",
    // "answer"}; other addresses KW was opened with are left out.
    nlohmann::json kwShares() const
    {
        nlohmann::json shares = nlohmann::json::array();
        const auto described = kw->describe();
        for (const auto& opened : described["opened"])
            if (opened.contains("read") && !opened["read"].is_null())
                shares.push_back(opened);
        return shares;
    }
    // KW, in front with a share, gets the taps on `buttons` in turn (a friend, "发送", "取消",
    // "返回禾岭通"), each once it shows; the last one answers, and the application comes back to
    // the front.
    void kwAnswers(const std::vector<std::string>& buttons)
    {
        for (const auto& button : buttons) {
            ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText(button); })) << kw->shownTexts();
            // A person waits for KW's page to hold still before tapping.
            runUntilQuiet();
            ASSERT_TRUE(kw->tap(button));
        }
        ASSERT_TRUE(runUntil([&] {
            return phone->frontApplicationIdentifier()
                == std::optional<std::string>(FieldlarkApplication::bundleIdentifier);
        }));
        driver->settle();
    }

    // Pops the screen on top of the home page. The home page asks again as it returns, under its
    // progress view, which would take the next tap: the loop runs until its three answers are in
    // and the view has faded.
    void popToHome()
    {
        const long homeAnswers = finishedRequests(*home()) + 3;
        app->rootVC()->homeNavController()->popViewControllerAnimated(false);
        ASSERT_TRUE(runUntil([&] { return top() == std::static_pointer_cast<platform::UIViewController>(home()); }));
        ASSERT_TRUE(runUntil([&] { return finishedRequests(*home()) >= homeAnswers; }));
        driver->settle();
    }

    // Pushes a general page as an opener does and waits until it shows `title`.
    std::shared_ptr<PublicWebViewVC> pushPage(const std::string& address, const std::string& title,
        std::shared_ptr<ShareModel> model = nullptr)
    {
        {
            platform::ApplicationContext::Scope scope(appContext());
            auto page = PublicWebViewVC::create();
            page->setUrlString(address);
            page->setIsShowShareBtn(model != nullptr || address.find("item.") != std::string::npos);
            page->setShareModel(std::move(model));
            page->setHidesBottomBarWhenPushed(true);
            app->rootVC()->homeNavController()->pushViewController(page, true);
        }
        return awaitPage(title);
    }

    // The general page on top, once it shows `title`; nothing when it never does, so that a
    // caller asserts the page before it reads what the page loaded.
    std::shared_ptr<PublicWebViewVC> awaitPage(const std::string& title)
    {
        const auto page = std::dynamic_pointer_cast<PublicWebViewVC>(top());
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        const bool shown = runUntil([&] { return page->title() == std::optional<std::string>(title); });
        EXPECT_TRUE(shown) << page->title().value_or("(none)");
        if (!shown)
            return nullptr;
        driver->settle();
        return page;
    }

    nlohmann::json logged(const std::string& path) const
    {
        return control("GET", "/control/requests?path=" + path).value("entries", nlohmann::json::array());
    }

    static std::string header(const nlohmann::json& entry, const std::string& name)
    {
        for (const auto& field : entry.value("headers", nlohmann::json::array()))
            if (field.is_array() && field.size() == 2
                && strcasecmp(field[0].get<std::string>().c_str(), name.c_str()) == 0)
                return field[1].get<std::string>();
        return {};
    }

    // The texts of the page's plain form, labels and link buttons alike.
    static std::vector<std::string> shownTexts(const std::shared_ptr<platform::UIWebView>& webView)
    {
        std::vector<std::string> texts;
        for (const auto& view : webView->renderedViews()) {
            if (const auto label = std::dynamic_pointer_cast<platform::UILabel>(view))
                texts.push_back(label->text());
            else if (const auto button = std::dynamic_pointer_cast<platform::UIButton>(view))
                texts.push_back(button->titleForState(platform::UIControlStateNormal).value_or(""));
        }
        return texts;
    }

    // Whether a shown text starts with `prefix`.
    static bool showsTextStartingWith(const std::vector<std::string>& texts, const std::string& prefix)
    {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(prefix); });
    }

    // The image views of the shown page that have their picture.
    static std::vector<std::shared_ptr<const platform::UIImage>> shownPictures(
        const std::shared_ptr<platform::UIWebView>& webView)
    {
        std::vector<std::shared_ptr<const platform::UIImage>> pictures;
        for (const auto& view : webView->renderedViews())
            if (const auto picture = std::dynamic_pointer_cast<platform::UIImageView>(view);
                picture && picture->image())
                pictures.push_back(picture->image());
        return pictures;
    }

    // Taps the home tile "推广链接" and waits until the links request has been answered.
    std::shared_ptr<LinkTableVC> openLinks()
    {
        EXPECT_TRUE(driver->tapText("推广链接")) << driver->lastError();
        const auto screen = std::dynamic_pointer_cast<LinkTableVC>(top());
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        EXPECT_TRUE(awaitScreenReplies(
            *driver, [&] { return finishedRequests(*screen) >= 1; }, screen->vcNetManger(), screen->view()));
        return screen;
    }

    // The share tile `tag` (1 to 4) of the phone or the PC panel, scrolled into view.
    std::shared_ptr<platform::UIView> tile(const std::shared_ptr<LinkTableVC>& screen, bool phone, long tag)
    {
        const auto panel = phone ? screen->phoneLinkView() : screen->pcLinkView();
        const auto area = panel->viewWithTag(phone ? LinkTableVC::phoneShareAreaTag : LinkTableVC::pcShareAreaTag);
        screen->backgroundSV()->setContentOffset({ 0,
            phone ? 0 : screen->backgroundSV()->contentSize().height - screen->backgroundSV()->frame().size.height });
        driver->settle();
        return area ? area->viewWithTag(tag) : nullptr;
    }

    std::shared_ptr<platform::UIView> copyButton(const std::shared_ptr<LinkTableVC>& screen, bool phone)
    {
        screen->backgroundSV()->setContentOffset({ 0, 0 });
        driver->settle();
        return (phone ? screen->phoneLinkView() : screen->pcLinkView())
            ->viewWithTag(phone ? LinkTableVC::phoneCopyTag : LinkTableVC::pcCopyTag);
    }

    // Natter on the phone, as the simulator installs it.
    std::unique_ptr<NatterOnPhone> installNatter() { return std::make_unique<NatterOnPhone>(*phone); }

    // The person goes back from another application to the promoter application.
    void returnToApplication()
    {
        driver->settle();
        ASSERT_TRUE(phone->launchApplication(FieldlarkApplication::bundleIdentifier));
        ASSERT_TRUE(runUntil([&] {
            return phone->frontApplicationIdentifier()
                == std::optional<std::string>(FieldlarkApplication::bundleIdentifier);
        }));
        driver->settle();
    }

    // Natter, in front with the message it was handed, gets the tap on `button` ("发送" or "取消")
    // and answers; the application comes back to the front with the answer.
    void natterAnswers(const NatterOnPhone& natter, const std::string& button)
    {
        ASSERT_TRUE(runUntil([&] { return natter.isInFront() && natter.showsText(button); }));
        ASSERT_TRUE(natter.tap(button));
        ASSERT_TRUE(runUntil([&] {
            return phone->frontApplicationIdentifier()
                == std::optional<std::string>(FieldlarkApplication::bundleIdentifier);
        }));
        driver->settle();
    }

    // An answer no share asked for: Natter's success record left on the general pasteboard and the
    // application's scheme opened, as Natter would.
    void strayNatterAnswer()
    {
        const auto record = nlohmann::json { { ServiceConfig::natterAppID,
            { { "command", "2020" }, { "returnFromApp", "1" }, { "result", "0" }, { "sdkver", "1.5" } } } };
        platform::UIPasteboard::generalPasteboardOnDevice(*phone->device())
            ->setData(platform::NSPropertyListSerialization::dataWithPropertyList(record,
                          platform::NSPropertyListBinaryFormat_v1_0)
                          .value(),
                "content");
        ASSERT_TRUE(phone->openURL(platform::NSURL::URLWithString(
                                       std::string(ServiceConfig::natterAppID) + "://platformId=natter"),
            std::nullopt));
        driver->settle();
    }

    // The alert on screen as (title, message), answered with its only button; nothing when none
    // shows.
    std::optional<std::pair<std::string, std::string>> takeAlert()
    {
        driver->settle();
        const auto alert = platform::UIAlertView::visibleAlert();
        if (!alert)
            return std::nullopt;
        std::pair<std::string, std::string> shown { alert->title().value_or(""), alert->message().value_or("") };
        EXPECT_TRUE(driver->chooseAlertButtonAtIndex(0)) << driver->lastError();
        driver->settle();
        return shown;
    }
};

} // namespace fieldlark::test
