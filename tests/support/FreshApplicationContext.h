#pragma once

// A fresh application process for a test that uses the application's libraries without a phone:
// an ApplicationContext of its own on a sandbox in a temporary folder, current on the thread that
// makes it (the main thread) for as long as it lives, so the libraries' per-process shared
// instances start empty. Work queued inside carries the context. Ending it on destruction drops
// whatever work the test left queued for it and destroys those instances, as ending an
// application does.
//
//   class QHMATest : public ::testing::Test {
//       FreshApplicationContext application;
//   };

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/ApplicationContext.h"
#include "tests/support/TemporaryDirectory.h"

class FreshApplicationContext {
public:
    FreshApplicationContext()
        : context_(make(directory_))
        , scope_(context_)
    {
    }

    ~FreshApplicationContext()
    {
        if (context_)
            context_->end();
    }

    FreshApplicationContext(const FreshApplicationContext&) = delete;
    FreshApplicationContext& operator=(const FreshApplicationContext&) = delete;

    const std::shared_ptr<platform::ApplicationContext>& context() const { return context_; }

private:
    static std::shared_ptr<platform::ApplicationContext> make(const TemporaryDirectory& directory)
    {
        auto made = platform::ApplicationContext::create(directory.path(), nullptr);
        if (!made.hasValue()) {
            ADD_FAILURE() << "no application context in " << directory.path();
            return nullptr;
        }
        return made.value();
    }

    TemporaryDirectory directory_;
    std::shared_ptr<platform::ApplicationContext> context_;
    platform::ApplicationContext::Scope scope_;
};
