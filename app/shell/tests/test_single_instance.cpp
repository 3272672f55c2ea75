// One program per data folder: a later start is refused and asks the first to show itself.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "app/shell/SingleInstance.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

namespace {

TEST(SingleInstance, ALaterStartIsRefusedAndShowsTheFirst) {
    TempDir folder("varnel_single_");
    TempDir other("varnel_single_");
    std::atomic<int> shown{0};
    auto first = std::make_unique<SingleInstance>(folder.path().string());
    ASSERT_EQ(first->Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kFirst);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / SingleInstance::kLockFileName));

    for (int start = 1; start <= 2; ++start) {
        SingleInstance later(folder.path().string() + "/");
        EXPECT_EQ(later.Acquire([] { ADD_FAILURE() << "a refused start was asked to show"; }),
                  SingleInstance::Result::kAlreadyRunning);
        EXPECT_TRUE(later.Signalled());
        EXPECT_TRUE(WaitFor([&] { return shown.load() == start; }));
    }
    // Another folder is another program.
    SingleInstance elsewhere(other.path().string());
    EXPECT_EQ(elsewhere.Acquire({}), SingleInstance::Result::kFirst);

    // Once the first has ended (its lock file stays behind), a start is the first again.
    first.reset();
    SingleInstance next(folder.path().string());
    EXPECT_EQ(next.Acquire({}), SingleInstance::Result::kFirst);
    EXPECT_EQ(shown.load(), 2);
}

// Without a usable lock file the first start goes on and still answers later starts.
TEST(SingleInstance, WithoutALockFileTheFirstStillAnswers) {
    TempDir folder("varnel_single_");
    const std::string missing = (folder.path() / "no-such-folder").string();
    std::atomic<int> shown{0};
    SingleInstance first(missing);
    EXPECT_EQ(first.Acquire([&] { shown.fetch_add(1); }), SingleInstance::Result::kUnlocked);
    SingleInstance later(missing);
    EXPECT_EQ(later.Acquire({}), SingleInstance::Result::kAlreadyRunning);
    EXPECT_TRUE(later.Signalled());
    EXPECT_TRUE(WaitFor([&] { return shown.load() == 1; }));
}

}  // namespace
