#pragma once
// What the store tests share: a fresh temporary folder as the user's data home (data.db lives
// in its Varnel/), a service stand-in with a working bus, recorded diagnostics and delayed
// posts that wait until the test runs them; and direct access to the rows of data.db (testsupport/GlobalTableTest.h).
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "services/tablestore/db_global.h"
#include "testsupport/DataHome.h"
#include "testsupport/FolderBus.h"
#include "testsupport/GlobalTableTest.h"

class StoreTestBus final : public FolderBus {
public:
    struct Delayed {
        unsigned int id;
        unsigned int delayMs;
    };

    using FolderBus::FolderBus;
    int PostDelayed(unsigned int id, uintptr_t, intptr_t, unsigned int delayMs) override {
        std::lock_guard<std::mutex> lock(mutex_);
        delayed_.push_back({id, delayMs});
        return 1;
    }

    std::vector<Delayed> DelayedPosts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return delayed_;
    }
    // Delivers the delayed posts made so far, in order, as the host would once their time has
    // come; returns how many ran.
    size_t RunDelayed() {
        std::vector<Delayed> due;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            due.swap(delayed_);
        }
        for (const Delayed& post : due)
            bus_.Dispatch(post.id, 0, 0);
        return due.size();
    }

private:
    std::mutex mutex_;
    std::vector<Delayed> delayed_;
};

// A test with its own program folder and service stand-in.
using StoreTest = GlobalTableTest<StoreTestBus>;
