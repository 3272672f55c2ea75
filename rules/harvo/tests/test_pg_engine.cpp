// The section combiner's engine on pools, over a stand-in group combiner whose engines make as
// many problems as asked: the skeleton reaches the result page, each section's problems reach
// their own block, refused sections and a page that does not load, one poller, stopping, and a
// larger sheet that just has to end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusPayload.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/SubjectRecords.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rules/harvo/engine/PGEngine.h"
#include "rules/harvo/tests/SheetTestSupport.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/StoredRuleInput.h"

namespace {

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A group engine as the section engine sees one: it yields its wanted count of problems
// ("<group> k" / "k"), unless its group is named "slow", which runs until stopped.
class StandInGroupEngine final : public iEngine {
public:
    explicit StandInGroupEngine(iTivolkProxy* pools) : iEngine(pools) {
        m_pRunData = &run;
        SetMasterPause([](int) { Pause(); });
    }
    bool Init(serialize_utf8* rule) override {
        serialize_utf8* head = rule ? rule->find_child("RH") : nullptr;
        serialize_utf8* core = rule ? rule->find_child("CORE") : nullptr;
        if (!head || !core || !run.Load(head, 1000) || core->get_value() != "3030")
            return false;
        for (serialize_utf8* child : core->children())
            rows += child->get_name() == "ROW";
        return run.RULE_NAME != L"refuse";
    }
    void Output(std::wstring title, std::string, CellDataOneSet* block) override {
        outputTitle = title;
        for (int k = 1; k <= run.produced; ++k) {
            CellBaseData cell;
            cell.SetText(run.RULE_NAME + L" " + std::to_wstring(k), std::to_wstring(k));
            block->PushData_OS(cell);
        }
    }
    int GetWeight(std::wstring) override { return 0; }
    void _StartRunning() override {
        started = true;
        while (run.RULE_NAME == L"slow" && !run.stopped)
            Pause();
        std::lock_guard<std::recursive_mutex> lock(run.m_cs);
        if (!run.stopped)
            run.produced = run.wanted.load();
        run.finished = 1;
    }

    RHData run;
    int rows = 0;
    std::atomic<bool> started{false};
    std::wstring outputTitle;

protected:
    ~StandInGroupEngine() override = default;
};

class StandInGroupFactory final : public iEngineFactory {
public:
    explicit StandInGroupFactory(iTivolkProxy* pools) : pools_(pools) {}
    ~StandInGroupFactory() { EXPECT_EQ(live_.load(), 0) << "every engine given back"; }
    int GetRuleId() const override { return RULE_GROUP_COMBINER; }
    iEngine* CreateEngine(serialize_utf8* rule, std::string*) override {
        auto* engine = new StandInGroupEngine(pools_);
        if (!engine->Init(rule)) {
            iEngine::Destroy(engine);
            return nullptr;
        }
        ++live_;
        engines.push_back(engine);
        return engine;
    }
    void DestroyEngine(iEngine* engine) override {
        iEngine::Destroy(engine);
        --live_;
    }
    std::vector<StandInGroupEngine*> engines;

private:
    iTivolkProxy* pools_;
    std::atomic<int> live_{0};
};

// The result page as the engine reaches it through the host: the skeleton becomes blocks
// (titled from it), each section's cells go into their block, and the order of it all is kept.
class ResultPageHost final : public RecordingTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(id);
        if (id == MSG_LOAD_SUBJECTS) {
            LoadSubjectsRecord* record = BusLParam<MSG_LOAD_SUBJECTS>(lparam);
            skeleton = *record->text;
            serialize_utf8 subject;
            if (refuseLoad || !subject.load(skeleton))
                return 0;
            for (serialize_utf8* child : subject.children()) {
                CellDataOneSet& block = blocks.emplace_back();
                serialize_utf8* title = child->find_child("M_TITLEDATA");
                block.GetTitleData_OS()->SetText(title->get_attr_w("TM"), title->get_attr_w("DA"));
                record->blocks->push_back(&block);
            }
            record->loaded = true;
        } else if (id == MSG_SUBRULE_SUBJECTS_READY) {
            SubRuleSubjectsRecord* record = BusLParam<MSG_SUBRULE_SUBJECTS_READY>(lparam);
            record->target->AddCells_OS(record->set);
            targets.push_back(record->target);
            record->done = true;
        }
        return static_cast<int>(wparam);
    }
    int PostOwned(unsigned int id, uintptr_t, intptr_t, void (*)(uintptr_t, intptr_t)) override {
        std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(id);
        return 1;
    }
    int PostViaHost(unsigned int id, uintptr_t, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        events.push_back(id);
        return 1;
    }

    bool refuseLoad = false;
    std::string skeleton;
    std::deque<CellDataOneSet> blocks;
    std::vector<CellDataOneSet*> targets;
    std::vector<unsigned> events;

private:
    std::mutex mutex_;
};

struct EngineDeleter {
    void operator()(PGEngine* engine) const { iEngine::Destroy(engine); }
};
using EnginePtr = std::unique_ptr<PGEngine, EngineDeleter>;

// The host is this module's service before anything subscribes and until all have gone.
struct HostScope {
    HostScope() { SetTivolkPtr(&host); }
    ~HostScope() { SetTivolkPtr(nullptr); }
    ResultPageHost host;
};

class PGEngineTest : public ::testing::Test, protected HostScope {
protected:
    PGEngineTest() {
        factories[RULE_GROUP_COMBINER] = &group;
        PGEngineFactory().InitShellHelpers(nullptr, &factories);
        a = StoreInstance(1, L"a");
        b = StoreInstance(2, L"b");
    }
    ~PGEngineTest() override { PGEngineFactory().InitShellHelpers(nullptr, nullptr); }

    // Init from the sheet, then run and output; null when Init refuses.
    EnginePtr Run(const std::string& sheet, const std::function<void(PGEngine&)>& poll = {}) {
        EnginePtr engine(new PGEngine(&host));
        engine->SetMasterPause([](int) { Pause(); });
        PGEngine* raw = engine.get();
        engine->SetPollPause([raw, poll] {
            Pause();
            if (poll)
                poll(*raw);
        });
        serialize_utf8 rule;
        if (!rule.load(sheet) || !engine->Init(&rule))
            return nullptr;
        engine->Start();
        engine->m_Task.Wait();
        engine->Output(L"", "", nullptr);
        return engine;
    }

    StoreScope stores;
    StandInGroupFactory group{&host};
    EngineFactoryMap factories;
    std::string a, b;
};

TEST_F(PGEngineTest, EachSectionFillsItsOwnBlock) {
    EnginePtr engine = Run(SheetText({{L"Sums", L"12", {a, b}}, {L"Rest", L"5", {b}}}));
    ASSERT_TRUE(engine);
    ASSERT_EQ(host.blocks.size(), 2u);
    EXPECT_EQ(host.events,
              (std::vector<unsigned>{MSG_LOAD_SUBJECTS, MSG_SUBRULE_SUBJECTS_READY,
                                     MSG_SUBRULE_SUBJECTS_READY, MSG_PAGE_REFRESH_RESULT_PAGE}));
    EXPECT_EQ(host.targets, (std::vector<CellDataOneSet*>{&host.blocks[0], &host.blocks[1]}));
    const struct {
        std::wstring name;
        int count;
        int rows;
    } expected[] = {{L"Sums", 12, 2}, {L"Rest", 5, 1}};
    ASSERT_EQ(group.engines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        CellDataOneSet& block = host.blocks[i];
        EXPECT_EQ(block.GetTitleData_OS()->GetTimu(0), expected[i].name);
        EXPECT_EQ(block.GetTitleData_OS()->GetDaan(0), expected[i].name + L" [\u7B54\u6848]");
        ASSERT_EQ(block.GetDataSize_OS(), expected[i].count);
        for (int k = 0; k < expected[i].count; ++k)
            EXPECT_EQ(block.GetCell_OS(k)->GetTimu(0),
                      expected[i].name + L" " + std::to_wstring(k + 1));
        EXPECT_EQ(group.engines[i]->rows, expected[i].rows);
        EXPECT_EQ(group.engines[i]->outputTitle, expected[i].name);
    }
    EXPECT_EQ(engine->GetProduced(), 17);
}

// Nothing runs without the group combiner, and nothing is handed to a page that did not load
// the skeleton (there is no block to hand it to); either way the run ends.
TEST_F(PGEngineTest, NoGroupCombinerOrNoSkeletonHandsNothingOver) {
    const std::string sheet = SheetText({{L"Sums", L"12", {a}}, {L"Rest", L"5", {b}}});
    factories.clear();
    ASSERT_TRUE(Run(sheet));
    EXPECT_EQ(host.blocks.size(), 2u) << "the skeleton still loads";
    EXPECT_EQ(host.events,
              (std::vector<unsigned>{MSG_LOAD_SUBJECTS, MSG_PAGE_REFRESH_RESULT_PAGE}));

    factories[RULE_GROUP_COMBINER] = &group;
    host.events.clear();
    host.blocks.clear();
    host.refuseLoad = true;
    EnginePtr engine = Run(sheet);
    ASSERT_TRUE(engine);
    ASSERT_EQ(group.engines.size(), 2u);
    for (StandInGroupEngine* sub : group.engines)
        EXPECT_FALSE(sub->started) << "not started without a page";
    EXPECT_EQ(host.events,
              (std::vector<unsigned>{MSG_LOAD_SUBJECTS, MSG_PAGE_REFRESH_RESULT_PAGE}));
}

// A section the group combiner refuses keeps an empty entry: its block stays empty and the
// next section still reaches its own block.
TEST_F(PGEngineTest, ARefusedSectionLeavesItsBlockEmpty) {
    ASSERT_TRUE(Run(SheetText({{L"refuse", L"4", {a}}, {L"Rest", L"3", {b}}})));
    ASSERT_EQ(host.blocks.size(), 2u);
    EXPECT_EQ(host.blocks[0].GetDataSize_OS(), 0);
    EXPECT_EQ(host.blocks[1].GetDataSize_OS(), 3);
    EXPECT_EQ(host.targets, (std::vector<CellDataOneSet*>{&host.blocks[1]}));
}

// While one worker polls, another worker of the same engine returns at once, and so does a
// worker that comes to run after the run: one run loads the skeleton once.
TEST_F(PGEngineTest, OneWorkerPolls) {
    int seconds = 0;
    EnginePtr engine = Run(SheetText({{L"Sums", L"2", {a}}}), [&](PGEngine& running) {
        if (seconds++ == 0)
            std::thread([&running] { running._StartRunning(); }).join();
    });
    ASSERT_TRUE(engine);
    engine->_StartRunning();
    int loads = 0;
    for (unsigned id : host.events)
        loads += id == MSG_LOAD_SUBJECTS;
    EXPECT_EQ(loads, 1);
}

TEST_F(PGEngineTest, StopEndsTheRunningSections) {
    EnginePtr engine = Run(SheetText({{L"slow", L"6", {a}}, {L"slow", L"6", {b}}}),
                           [](PGEngine& running) { running.Stop(); });
    ASSERT_TRUE(engine);
    EXPECT_TRUE(engine->RunData().m_RHData.stopped);
    for (StandInGroupEngine* sub : group.engines)
        EXPECT_TRUE(sub->run.stopped);
    EXPECT_EQ(host.blocks[0].GetDataSize_OS(), 0);
}

// Five sections of twelve instances each: the run ends and every section is filled.
TEST_F(PGEngineTest, AFullSheetEnds) {
    std::vector<SectionSpec> sections;
    for (int s = 0; s < 5; ++s) {
        SectionSpec section{L"S" + std::to_wstring(s), L"200", {}};
        for (int i = 0; i < 12; ++i)
            section.keys.push_back(StoreInstance(1, L"i" + std::to_wstring(s * 12 + i)));
        sections.push_back(section);
    }
    EnginePtr engine = Run(SheetText(sections));
    ASSERT_TRUE(engine);
    ASSERT_EQ(host.blocks.size(), 5u);
    for (size_t s = 0; s < 5; ++s) {
        EXPECT_EQ(group.engines[s]->rows, 12);
        EXPECT_EQ(host.blocks[s].GetDataSize_OS(), 200);
    }
}

}  // namespace

namespace {

// The sheets kept under fuzz/regressions/section_rule/ with the map store they read, replayed
// through Init: a section of 13 instances, and a head whose level is a fraction with
// denominator 0, whose integer once escaped Init and ended the program. Both are refused.
TEST_F(PGEngineTest, KeptSheetsAreRefusedByInit) {
    serialize_utf8 broken;
    ASSERT_TRUE(broken.load(SheetText({{L"x", L"1", {a}}})));
    broken.find_child("RH")->find_child("TT")->find_child("DL")->set_attr("FM", "0");
    std::map<std::string, std::string> stored;
    for (const auto& [key, entry] : stores.store.Entries())
        stored[key] = entry.text;
    ExpectKeptInput("section_rule", "broken-level-fraction.txt",
                    StoredRuleInput(broken.generate(), stored));
    const auto inputs = KeptInputs("section_rule");
    EXPECT_EQ(inputs.size(), 2u);
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        serialize_utf8 root;
        std::map<std::string, std::string> kept;
        serialize_utf8* rule = ReadStoredRuleInput(input, root, kept);
        ASSERT_NE(rule, nullptr);
        for (const auto& [key, text] : kept)
            ASSERT_EQ(stores.store.SaveMapData(text), key);
        EnginePtr engine(new PGEngine(&host));
        EXPECT_FALSE(engine->Init(rule));
        EXPECT_FALSE(engine->GetInitError().empty());
    }
}

}  // namespace
