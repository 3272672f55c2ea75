// The exit sequence: the running engine, the core queue and the client are stopped first, the
// settings written, then data.db is copied with a verified backup and only then recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/shell/ShellRegistry.h"
#include "app/shell/ShellServices.h"
#include "app/shell/tests/ShellTestKit.h"
#include "platform/nelvar/Nelvar.h"
#include "testsupport/ServiceProcess.h"

namespace {

using namespace shelltest;

class ExitTest : public RealBusTest {
protected:
    ExitTest() { rules[RULE_INTEGER] = &rule; }
    ~ExitTest() override { services.reset(); }

    void Make() {
        ShellServices::Options options;
        options.client.heartbeat = std::chrono::hours(1);
        options.core.postDone = [](std::chrono::milliseconds) {};
        services = std::make_unique<ShellServices>(options);
    }

    TestRule rule{RULE_INTEGER};
    std::unique_ptr<ShellServices> services;
};

TEST_F(ExitTest, StopsEverythingFirstThenRecordsAVerifiedBackup) {
    ServiceProcess service;
    Make();
    EXPECT_TRUE(ShellRegistry::Write2Register(ProgramDir()));
    ASSERT_TRUE(services->StartClient(service.Port(), {"127.0.0.1"}));
    ASSERT_TRUE(WaitFor([&] { return services->Messages().ClientReady(); }));
    // A generation runs, and a setting was just written (its save is still to come).
    rule.SetText(RuleText(1, L"Long", 100));
    rule.Behaviour().hold->store(3);
    ASSERT_TRUE(services->Generation().RequestGeneration(&rule));
    ASSERT_TRUE(WaitFor([&] { return services->Core().Progress() == 3 * 1000 / 200; }));
    const int five = 5;
    const std::string path = "APP\\N";
    bus->Dispatch(MSG_LOCAL_WRITE_INT, reinterpret_cast<uintptr_t>(path.c_str()),
                  reinterpret_cast<intptr_t>(&five));

    const ShellServices::ExitReport report = services->Exit();
    // Each thread was stopped and ended, none waited out its stop wait and was abandoned.
    EXPECT_EQ(log.CountContaining("was abandoned"), 0u);
    EXPECT_TRUE(report.settingsSaved);
    EXPECT_TRUE(report.backedUp);
    EXPECT_TRUE(report.recorded);
    EXPECT_EQ(rule.destroyed.load(), 1);  // the engine was stopped and ended
    EXPECT_EQ(observer->Sets().at(0).cells, 3);
    EXPECT_FALSE(services->Messages().ClientReady());
    EXPECT_TRUE(service.WaitForCount("closed 1", 1));
    EXPECT_FALSE(services->Exit().backedUp);  // once only

    // The registry names the copy; the copy is whole and holds the setting written last.
    const std::string copy = ShellServices::BackupFile();
    EXPECT_EQ(copy, (temp.path() / "db.backup" / "data.db").string());
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kBackup), copy);
    EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kPath), ProgramDir());
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "config" / "Quorvex" / "Info.ini"));
    std::string error;
    EXPECT_TRUE(nelvar::IntegrityCheck(copy, &error)) << error;
    db_global::SetDatabaseFolder((temp.path() / "db.backup").string());
    serialize_utf8 settings;
    ASSERT_TRUE(settings.load(db_global::ReadGlobalData(LocalDataHelper::kRootName)));
    ASSERT_NE(settings.find_child("APP"), nullptr);
    EXPECT_EQ(settings.find_child("APP")->get_attr("N"), "5");
    db_global::SetDatabaseFolder(temp.path().string());
}

// A backup folder that is a link or a file takes no copy, and "backup" keeps its last value.
TEST_F(ExitTest, ACopyThatCannotBeMadeIsNotRecorded) {
    TempDir elsewhere("varnel_elsewhere_");
    const auto folder = temp.path() / ShellServices::kBackupFolder;
    for (int shape = 0; shape < 2; ++shape) {
        std::filesystem::remove_all(folder);
        if (shape == 0) {
            std::filesystem::create_directory_symlink(elsewhere.path(), folder);
        } else {
            std::ofstream(folder) << "a file";
        }
        ASSERT_TRUE(ShellRegistry::Write(ShellRegistry::kBackup, "earlier copy"));
        Make();
        const ShellServices::ExitReport report = services->Exit();
        EXPECT_TRUE(report.settingsSaved);
        EXPECT_FALSE(report.backedUp);
        EXPECT_FALSE(report.recorded);
        EXPECT_EQ(ShellRegistry::Read(ShellRegistry::kBackup), "earlier copy");
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
        services.reset();
    }
}

}  // namespace
