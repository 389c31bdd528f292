#pragma once

// The promoter's list screens reached from the home page (customers and their list, hot goods and
// activities) on the home page's phone against fieldlark-backend, the gateway included: opening
// them by taps, waiting for their replies, pulling their lists, and the gateway calls the back-end
// logged.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/net/VcNetManager.h"
#include "modules/promoter/clients/ClientTableVC.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/libs/MJRefreshFooterView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/modules/tasks/HomePagePhone.h"

namespace fieldlark::test {

class PromoterListsTest : public HomePageTest {
protected:
    void SetUp() override
    {
        HomePageTest::SetUp();
        if (HasFatalFailure())
            return;
        phone->writeServiceConfig({ { "delivery", "http://127.0.0.1:" + std::to_string(ports_.delivery) },
            { "gateway", "http://127.0.0.1:" + std::to_string(ports_.gateway) } });
    }

    // The "更多" button of a home page section.
    static std::shared_ptr<platform::UIButton> moreButtonIn(const std::shared_ptr<platform::UIView>& section)
    {
        for (const auto& view : section->subviews())
            if (auto button = std::dynamic_pointer_cast<platform::UIButton>(view); button && button->tag() == 0)
                return button;
        return nullptr;
    }

    // Taps the home tile and waits for the counts' reply and the end of the counting.
    std::shared_ptr<ClientTableVC> openCustomers()
    {
        EXPECT_TRUE(driver->tapText("我的客户")) << driver->lastError();
        const auto customers = std::dynamic_pointer_cast<ClientTableVC>(top());
        if (!customers)
            return nullptr;
        EXPECT_TRUE(awaitReplies([&] { return finishedRequests(*customers) >= 1; }, customers->vcNetManger(),
            customers->view()));
        driver->advance(5);
        return customers;
    }

    bool awaitReplies(const std::function<bool()>& done, const std::shared_ptr<VcNetManager>& manager,
        const std::shared_ptr<platform::UIView>& view)
    {
        return awaitScreenReplies(*driver, done, manager, view);
    }

    // The counts of the last customer-count reply the back-end gave.
    nlohmann::json demoCounts() const
    {
        const auto logged = loggedRequests("/pzt/getCustomerInfo");
        if (logged.empty())
            return {};
        return nlohmann::json::parse(logged.back().value("responseBody", "{}"), nullptr, false)
            .value("data", nlohmann::json::object());
    }

    // A person's pull-down from the top of the list, and pull-up past its end.
    void pullDown(const std::shared_ptr<platform::UITableView>& list)
    {
        list->setContentOffset({ 0, 0 });
        ASSERT_TRUE(driver->swipe(list, 0, 200)) << driver->lastError();
    }
    void pullUp(const std::shared_ptr<platform::UITableView>& list)
    {
        list->layoutIfNeeded();
        list->setContentOffset(list->maximumContentOffset());
        ASSERT_TRUE(driver->swipe(list, 0, -2 * (platform::MJRefreshFooterView::height + 10))) << driver->lastError();
    }

    // A scripted answer of the gateway for its next request; answers its id.
    int64_t scriptGateway(nlohmann::json fault)
    {
        fault["path"] = "/mvc/rpxHttpGWP";
        fault["times"] = 1;
        return addFault(std::move(fault));
    }

    // The gateway calls of one method the back-end logged, oldest first: `param` decoded, and the
    // answer's `data` text decoded (null when it is none).
    struct GatewayExchange {
        nlohmann::json param;
        nlohmann::json answer;
    };
    std::vector<GatewayExchange> gatewayExchanges(const std::string& method) const
    {
        std::vector<GatewayExchange> exchanges;
        for (const auto& entry : loggedRequests("/mvc/rpxHttpGWP")) {
            const auto& decoded = entry.value("decoded", nlohmann::json::object());
            if (!decoded.is_object() || decoded.value("method", "") != method)
                continue;
            const auto body = nlohmann::json::parse(entry.value("responseBody", ""), nullptr, false);
            nlohmann::json answer;
            if (body.is_object() && body.contains("data") && body["data"].is_string())
                answer = nlohmann::json::parse(body["data"].get<std::string>(), nullptr, false);
            exchanges.push_back({ nlohmann::json::parse(decoded.value("param", ""), nullptr, false), answer });
        }
        return exchanges;
    }
};

} // namespace fieldlark::test
