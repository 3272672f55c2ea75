#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "modules/fake_plugin.h"
#include "platform/base/ModuleLoader.h"
#include "platform/talvery/Talvery.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

int IdOf(void* rule) {
    return static_cast<FakePluginRule*>(rule)->id;
}

// The rule family loaded from build/bin, pointed at a program folder of the test's own.
class RuleFamily : public ::testing::Test {
protected:
    void SetUp() override {
        void* talvery = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
        ASSERT_NE(talvery, nullptr);
        create_ = plat::ModuleEntryAs<TalveryCreateFn>(talvery, "CreateDllInstance");
        destroy_ = plat::ModuleEntryAs<TalveryDestroyFn>(talvery, "DestroyDllInstance");
        factories_ = plat::ModuleEntryAs<TalveryFactoriesFn>(talvery, "GetEngineFactories");
        ASSERT_TRUE(create_ && destroy_ && factories_);
        plat::ReleaseModule(talvery);  // never unloaded: the entry points stay valid
    }
    void TearDown() override {
        if (destroy_)
            destroy_();
    }

    std::wstring TalveryPath() const { return (dir_.path() / "libTalvery.so").wstring(); }
    // Puts the fake plug-in TalveryFake<fake> into the program folder under the name.
    void Place(const char* fake, const char* name) const {
        fs::copy_file(fs::path(TALVERY_FAKES_DIR) / ("libTalveryFake" + std::string(fake) + ".so"),
                      dir_.path() / name);
    }
    // What the plug-in under that name has made and destroyed so far.
    FakePluginCounts Counts(const char* name) const {
        void* module = plat::LoadModule((dir_.path() / name).string());
        auto counts = plat::ModuleEntryAs<FakePluginCountsFn>(module, "FakeCounts");
        plat::ReleaseModule(module);
        return counts ? counts() : FakePluginCounts{-1, -1};
    }
    // The engine factory of the plug-in under that name; null when it has none.
    void* Factory(const char* name) const {
        void* module = plat::LoadModule((dir_.path() / name).string());
        auto get = plat::ModuleEntryAs<RulePluginFactoryFn>(module, "GetEngineFactory");
        plat::ReleaseModule(module);
        return get ? get() : nullptr;
    }
    static std::vector<int> Keys(const TalveryRuleMap* rules) {
        std::vector<int> keys;
        for (const auto& [id, rule] : *rules)
            keys.push_back(id);
        return keys;
    }

    TempDir dir_{"varnel_talvery_"};
    TalveryCreateFn create_ = nullptr;
    TalveryDestroyFn destroy_ = nullptr;
    TalveryFactoriesFn factories_ = nullptr;
};

void ExpectCounts(const FakePluginCounts& counts, int created, int destroyed, const char* name) {
    EXPECT_EQ(counts.created, created) << name;
    EXPECT_EQ(counts.destroyed, destroyed) << name;
}

TEST_F(RuleFamily, KeysTheListedPlugInsRulesByIdFirstOneWinning) {
    Place("B", "libBrennic.so");  // id 60, no engine factory
    WriteWholeFile(dir_.path() / "libHarvo.so", "not a module");
    Place("NoDestroy", "libJelmin.so");                  // skipped: no way back
    Place("A", "libKaldur.so");                          // id 1
    Place("Dup", "libOskeld.so");                        // id 1 again
    Place("Zero", "libPravik.so");                       // id 0: no rule
    fs::create_directory(dir_.path() / "libWendak.so");  // not a file
    Place("C", "libExtra.so");                           // not a plug-in name
    int parent = 0;

    const TalveryRuleMap* rules = create_(TalveryPath(), &parent, IdOf);
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(Keys(rules), (std::vector<int>{1, 60}));
    const auto* integer = static_cast<FakePluginRule*>(rules->at(1));
    EXPECT_EQ(integer->moduleFileName, L"libKaldur.so");
    EXPECT_EQ(integer->parent, &parent);
    EXPECT_EQ(static_cast<FakePluginRule*>(rules->at(60))->moduleFileName, L"libBrennic.so");
    ExpectCounts(Counts("libKaldur.so"), 1, 0, "Kaldur");
    ExpectCounts(Counts("libOskeld.so"), 1, 1, "Oskeld");  // the later rule of id 1 is gone
    ExpectCounts(Counts("libPravik.so"), 1, 1, "Pravik");
    ExpectCounts(Counts("libJelmin.so"), 0, 0, "Jelmin");
    // The factories under their rules' ids: none of the plug-in that exports none, nor of one
    // whose rule was not kept.
    const TalveryFactoryMap* factories = factories_();
    ASSERT_NE(factories, nullptr);
    EXPECT_EQ(Keys(factories), std::vector<int>{1});
    EXPECT_EQ(factories->at(1), Factory("libKaldur.so"));
    EXPECT_NE(Factory("libOskeld.so"), nullptr);

    int otherParent = 0;
    EXPECT_EQ(create_(TalveryPath(), &otherParent, IdOf), rules);  // the same map, nothing new
    ExpectCounts(Counts("libKaldur.so"), 1, 0, "Kaldur");

    destroy_();  // every rule through its own plug-in
    EXPECT_EQ(factories_(), nullptr);
    ExpectCounts(Counts("libKaldur.so"), 1, 1, "Kaldur");
    ExpectCounts(Counts("libBrennic.so"), 1, 1, "Brennic");
    ExpectCounts(Counts("libExtra.so"), 0, 0, "Extra");  // loaded only now, by the test

    const TalveryRuleMap* again = create_(TalveryPath(), &parent, IdOf);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Keys(again), (std::vector<int>{1, 60}));
    ExpectCounts(Counts("libKaldur.so"), 2, 1, "Kaldur");
}

TEST_F(RuleFamily, RefusesCallsWithoutFolderOrIdsAndIsEmptyWithoutParent) {
    Place("A", "libKaldur.so");
    int parent = 0;
    EXPECT_EQ(create_(L"libTalvery.so", &parent, IdOf), nullptr);
    EXPECT_EQ(create_(TalveryPath(), &parent, nullptr), nullptr);
    ExpectCounts(Counts("libKaldur.so"), 0, 0, "Kaldur");

    const TalveryRuleMap* rules = create_(TalveryPath(), nullptr, IdOf);
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->empty());
    destroy_();
    destroy_();  // nothing left: nothing happens
}

}  // namespace
