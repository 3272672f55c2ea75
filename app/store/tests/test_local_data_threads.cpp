// The local settings service asked from several threads at once, and its delayed save through
// the service library's own bus and a host thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/store/LocalDataHelper.h"
#include "app/store/tests/StoreTestBus.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/tree/serialize_utf8.h"
#include "services/tablestore/db_global.h"
#include "testsupport/QueueHost.h"
#include "testsupport/WaitFor.h"

namespace {

template <class T>
int Ask(iTivolkProxy* bus, unsigned int id, const std::string& path, T* value) {
    return bus->Dispatch(id, reinterpret_cast<uintptr_t>(path.c_str()),
                         reinterpret_cast<intptr_t>(value));
}

using SettingsThreads = StoreTest;

// Engine threads read and write while saves run: every thread sees its own values.
TEST_F(SettingsThreads, RequestsFromSeveralThreadsWhileSaving) {
    LocalDataHelper helper;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0};
    std::atomic<bool> writing{true};
    std::thread saver([&] {
        while (writing) {
            helper.Save();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string path = 'T' + std::to_string(t) + "\\N";
            for (int i = 0; i < kRounds; ++i) {
                int read = -1;
                bool dup = true;
                Ask(&bus, MSG_LOCAL_WRITE_INT, path, &i);
                Ask(&bus, MSG_LOCAL_READ_INT, path, &read);
                Ask(&bus, MSG_LOCAL_READ_BOOL, std::string("RuleSettingData\\Gen\\Dup"), &dup);
                wrong += read != i || dup;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    writing = false;
    saver.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(helper.Flush());
    LocalDataHelper again;
    for (int t = 0; t < kThreads; ++t) {
        int read = -1;
        Ask(&bus, MSG_LOCAL_READ_INT, 'T' + std::to_string(t) + "\\N", &read);
        EXPECT_EQ(read, kRounds - 1);
    }
    EXPECT_TRUE(bus.Diagnostics().empty());
}

// With the service library as the program loads it: the save posted by a write reaches the
// host thread about 500 ms later and stores the whole tree.
TEST(SettingsOnTheRealBus, TheDelayedSaveRunsOnTheHostThread) {
    TempDir temp("varnel_store_");
    db_global::SetDatabaseFolder(temp.path().string());
    SetProgramDir(VARNEL_BIN_DIR);
    SetTivolkPtr(nullptr);
    iTivolkProxy* bus = GetTivolkPtr();
    ASSERT_NE(bus, nullptr);
    {
        QueueHost host(bus);
        bus->SetHostWnd(&host);
        {
            LocalDataHelper helper;
            const int five = 5;
            Ask(bus, MSG_LOCAL_WRITE_INT, "APP\\N", &five);
            serialize_utf8 expected("ALLLOCALDATA");
            expected.add_child("APP")->set_attr("N", "5");
            EXPECT_TRUE(WaitFor([&] {
                serialize_utf8 stored;
                return stored.load(db_global::ReadGlobalData("ALLLOCALDATA")) &&
                       stored.generate() == expected.generate();
            }));
        }
        host.Stop();         // no delivery through the proxy released next
        ReleaseTivolkPtr();  // the bus ends before the host object it may still call
    }
    SetProgramDir("");
    db_global::SetDatabaseFolder("");
}

}  // namespace
