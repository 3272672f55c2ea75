#pragma once
// What the library's tests share: a fresh temporary folder as the user's data home (data.db
// lives in its Varnel/), a service stand-in with a working bus, recorded diagnostics and notices
// and a key digest; the in-memory map store keyed by digests; rule texts; and a recorder of message
// boxes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/library/SubjectTable.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusPayload.h"
#include "platform/nelvar/Nelvar.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"
#include "testsupport/DataHome.h"
#include "testsupport/FakeStores.h"
#include "testsupport/FolderBus.h"
#include "testsupport/TempDir.h"

class LibraryBus final : public FolderBus {
public:
    using FolderBus::FolderBus;

    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*BusWParam<MSG_NOTICE_TEXT>(wparam));
        if (id == MSG_GRP_ADD_INSTANCE || id == MSG_PG_ADD_INSTANCE) {
            const char* key = reinterpret_cast<const char*>(wparam);
            picks.push_back({id, key ? key : "(none)"});
        }
        return 0;
    }
    std::string KeyDigest(const std::string& text) override { return "KD" + DigestOf(text); }

    std::vector<std::wstring> notices;
    std::vector<std::pair<unsigned int, std::string>> picks;  // answers to picks: id, key
};

// A rule text "RULE" with a head of the id and name and a core holding the value.
inline std::string MakeRuleText(long id, const std::wstring& name, const std::string& core) {
    RHData head;
    head.RULE_ID = id;
    head.RULE_NAME = name;
    serialize_utf8 root("RULE");
    head.Generate(root.add_child("RH"));
    serialize_utf8* coreNode = root.add_child("CORE");
    coreNode->set_attr("V", core);
    return root.generate(false);
}

// A loaded rule: its default text, and the stored texts its settings use besides its core.
class FakeRule final : public iRule {
public:
    FakeRule(RuleGUIId id, std::string text) : id_(id), text_(std::move(text)) {}
    bool LoadStr(const std::string&) override { return true; }
    std::string GenerateStr() override { return text_; }
    RuleGUIId GetRuleGUIId() override { return id_; }
    IconMap GetRuleIcon() override { return ICON_INTEGER; }
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}
    RHData* GetRHDataPtr() override { return &head_; }
    QWidget* GetDlgEx() override { return nullptr; }
    iEngine* CreateEngine(serialize_utf8*) override { return nullptr; }
    void DestroyEngine(iEngine*) override {}
    void TouchKey(std::string key, std::set<std::string>& keys) override {
        iRule::TouchKey(key, keys);
        for (const std::string& extra : extraKeys)
            iRule::TouchKey(extra, keys);
    }
    void SetText(std::string text) { text_ = std::move(text); }
    std::vector<std::string> extraKeys;

private:
    RuleGUIId id_;
    std::string text_;
    RHData head_;
};

// A test with its own data folder (data.db), service stand-in and stores.
class LibraryTest : public ::testing::Test {
protected:
    LibraryTest() {
        SetTivolkPtr(&bus);
        g_pDbMap.store(&map);
        g_pDbSample.store(&samples);
    }
    ~LibraryTest() override {
        g_pDbMap.store(nullptr);
        g_pDbSample.store(nullptr);
        g_pRulesMap.store(nullptr);
        g_RuleStrings.clear();
        SetTivolkPtr(nullptr);
    }

    std::unique_ptr<nelvar::idb> Db() const {
        auto db =
            nelvar::db_creator::create_db(("SQLITE:" + (home.Dir() / "data.db").string()).c_str());
        EXPECT_TRUE(db && db->Open() && db->Exec(subject_table::kCreateTable));
        return db;
    }

    TempDir temp{"varnel_library_"};
    ScopedDataHome home{temp.path()};
    LibraryBus bus{temp.path()};
    // The program's map store as far as the library sees it: keys are digests of the texts.
    FakeMapStore map{RecordingTivolk::DigestOf};
    FakeSampleStore samples;
};
