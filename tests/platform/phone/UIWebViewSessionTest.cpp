// The web views of every application share one loading session: an application's end must not
// take it away from the others.

#include <gtest/gtest.h>

#include "platform/phone/UIWebView.h"
#include "tests/platform/phone/PhoneTestSupport.h"
#include "tests/platform/phone/WebPageServer.h"

namespace {

using namespace platform;

// Fixture whose phone comes from PhoneTest; loadsPage installs and launches a new application on
// that phone each time it is called, so each call takes its own bundle identifier.
class UIWebViewSessionTest : public fieldlark::test::PhoneTest {
protected:
    // Returns false when the launch fails, otherwise whether the page title "Other" appears before
    // runUntil gives up; the web view is created and used inside the application's context.
    bool loadsPage(const std::string& bundleIdentifier)
    {
        installTestApplication(bundleIdentifier, "W", {});
        if (!phone->launchApplication(bundleIdentifier))
            return false;
        // The scope lasts to the end of the method, so creation, loading and the wait all run as
        // this application.
        ApplicationContext::Scope scope(phone->applicationContext(bundleIdentifier));
        auto webView = UIWebView::create(CGRectMake(0, 0, 320, 504));
        webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server.url("/other"))));
        return runUntil([&] { return webView->documentTitle() == std::optional<std::string>("Other"); });
    }

    fieldlark::test::WebPageServer server;
};

// The first load must succeed for the second to mean anything; the second application's load must
// still work after the first application is terminated.
TEST_F(UIWebViewSessionTest, AWebViewLoadsAfterTheApplicationThatLoadedFirstHasEnded)
{
    ASSERT_TRUE(loadsPage("com.test.first"));
    phone->terminateApplication("com.test.first");
    EXPECT_TRUE(loadsPage("com.test.second"));
}

} // namespace
