#pragma once
// What the shell's threaded tests share: the service library as the program loads it (its bus
// and pools) with a host thread standing in for the user-interface thread, a rule whose
// engine makes numbered problems at a pace the test sets, an observer of what reaches the
// frame on the bus, and rule texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/ServiceMessages.h"
#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusSend.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"
#include "services/tablestore/db_global.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/FakeStores.h"
#include "testsupport/QueueHost.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

namespace shelltest {

using namespace std::chrono_literals;

constexpr wchar_t kShortfallFormat[] = L"此规则最多只有%d道不同的题目可生成!";

// The set a test engine hands on with MSG_SUBJECTS_READY (in place of a block of cells).
struct TestSet {
    int cells = 0;
    std::wstring title;
    std::string sampleKey;
};

// How a test engine works. Every worker makes one problem per step; no more than `most`
// distinct problems exist; workers make none beyond *hold until the test raises it (or the
// run is stopped).
struct EngineBehaviour {
    std::chrono::milliseconds step{0};
    int most = INT_MAX;
    std::shared_ptr<std::atomic<int>> hold = std::make_shared<std::atomic<int>>(INT_MAX);
};

class TestEngine final : public iEngine {
public:
    explicit TestEngine(EngineBehaviour behaviour) : behaviour_(std::move(behaviour)) {
        m_pRunData = &run_;
        SetMasterPause([](int) { std::this_thread::sleep_for(5ms); });
    }

    bool Init(serialize_utf8* rule) override {
        serialize_utf8* rh = rule ? rule->find_child("RH") : nullptr;
        RHData head;
        if (!rh || !head.Load(rh, 0))
            return false;
        SetWanted(head.wanted.load());
        return true;
    }

    void _StartRunning() override {
        while (!run_.stopped.load() && !run_.finished.load()) {
            if (run_.produced.load() >= behaviour_.hold->load()) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            if (behaviour_.step.count() > 0)
                std::this_thread::sleep_for(behaviour_.step);
            std::lock_guard<std::recursive_mutex> lock(run_.m_cs);
            const int target = std::min(run_.wanted.load(), behaviour_.most);
            if (run_.produced.load() < target)
                run_.produced.fetch_add(1);
            if (run_.produced.load() >= target)
                run_.finished.store(1);
        }
        run_.finished.store(1);
    }

    // Hands on the set synchronously, as engines do, then the shortfall notice when the run
    // ended by itself with fewer problems than wanted.
    void Output(std::wstring title, std::string sampleKey, CellDataOneSet*) override {
        TestSet set{std::min(run_.produced.load(), run_.wanted.load()), std::move(title),
                    std::move(sampleKey)};
        iTivolkProxy* bus = GetTivolkPtr();
        // The stand-in set is not the id's payload, so it travels as the bus's own word.
        bus->SendViaHost(MSG_SUBJECTS_READY, reinterpret_cast<uintptr_t>(&set), 0);
        if (set.cells < run_.wanted.load() && !run_.stopped.load()) {
            wchar_t text[128];
            std::swprintf(text, 128, kShortfallFormat, set.cells);
            const std::wstring notice = text;
            BusSend<MSG_NOTICE_TEXT>(bus, &notice);
        }
    }

    int GetWeight(std::wstring) override { return 0; }

private:
    ~TestEngine() override = default;

    EngineBehaviour behaviour_;
    RHData run_;
};

// A rule of the given id: its text is what the test sets; its engines are test engines.
class TestRule final : public iRule {
public:
    explicit TestRule(RuleGUIId id, EngineBehaviour behaviour = {})
        : id_(id), behaviour_(std::move(behaviour)) {}
    ~TestRule() = default;

    bool LoadStr(const std::string&) override { return false; }
    std::string GenerateStr() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    RuleGUIId GetRuleGUIId() override { return id_; }
    IconMap GetRuleIcon() override { return ICON_NONE; }
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}
    RHData* GetRHDataPtr() override { return &head_; }
    QWidget* GetDlgEx() override { return nullptr; }

    iEngine* CreateEngine(serialize_utf8* rule) override {
        while (createGate && !createGate->load())
            std::this_thread::sleep_for(1ms);
        auto* engine = new TestEngine(behaviour_);
        if (!engine->Init(rule)) {
            iEngine::Destroy(engine);
            return nullptr;
        }
        const long live = IncEngineCount();
        long most = mostLive.load();
        while (live > most && !mostLive.compare_exchange_weak(most, live)) {
        }
        created.fetch_add(1);
        return engine;
    }
    void DestroyEngine(iEngine* engine) override {
        iEngine::Destroy(engine);
        DecEngineCount();
        destroyed.fetch_add(1);
    }
    int CanRuleNew() override { return 1; }
    int CanRuleAdd() override { return 1; }
    int CanRuleStop() override { return 1; }

    void SetText(std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = std::move(text);
    }
    EngineBehaviour& Behaviour() { return behaviour_; }

    // While it holds false, CreateEngine waits (set before any answer is posted).
    std::shared_ptr<std::atomic<bool>> createGate;
    std::atomic<int> created{0};
    std::atomic<int> destroyed{0};
    std::atomic<long> mostLive{0};

private:
    RuleGUIId id_;
    EngineBehaviour behaviour_;
    RHData head_;
    std::mutex mutex_;
    std::string text_;
};

// A rule text: "RH" with id, name and wanted count, "CORE" with the core type as its value.
inline std::string RuleText(long id, const std::wstring& name, int wanted = 12,
                            const std::string& core = "1042") {
    RHData head;
    head.RULE_ID = id;
    head.RULE_NAME = name;
    head.wanted.store(wanted);
    serialize_utf8 root("RULE");
    head.Generate(root.add_child("RH"));
    serialize_utf8* node = root.add_child("CORE");
    node->set_attr("CORE", core);
    node->set_attr("S", "settings of " + std::to_string(id));
    return root.generate(false);
}

// An answer as the service gives it: "HEAD" with the rule and a frame head.
inline std::string AnswerText(const std::string& rule, int sequence = 1) {
    serialize_utf8 root("HEAD");
    serialize_utf8 node;
    node.load(rule);
    root.add_child_copy(&node);
    serialize_utf8* head = root.add_child("FRAME_HEAD");
    head->set_attr_int("SEQUENCE", sequence);
    head->set_attr("SVR_TAG", "YES");
    return root.generate(false);
}

// What reaches the frame on the bus (handlers run on the host thread).
class BusObserver {
public:
    static constexpr const char* kMsgClassName = "BusObserver";

    struct Posted {
        unsigned int id;
        std::wstring title;
        std::wstring text;
        std::string node;  // MSG_RULE_RECEIVED: the node's text
    };

    BusObserver() {
        msg_.Subscribe(this, MSG_SUBJECTS_READY, &BusObserver::OnSet);
        msg_.Subscribe<MSG_NOTICE_TEXT, &BusObserver::OnNotice>(this);
        msg_.Subscribe<MSG_SHOW_NOTICES, &BusObserver::OnShowNotice>(this);
        msg_.Subscribe<MSG_SHOW_MESSAGE, &BusObserver::OnShowMessage>(this);
        msg_.Subscribe<MSG_SERVICE_REJECTED, &BusObserver::OnReject>(this);
        msg_.Subscribe<MSG_OPEN_URL, &BusObserver::OnUrl>(this);
        msg_.Subscribe<MSG_RULE_RECEIVED, &BusObserver::OnRule>(this);
    }
    ~BusObserver() { msg_.UnsubscribeAll(); }

    std::vector<TestSet> Sets() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sets_;
    }
    size_t SetCount() const { return Sets().size(); }
    std::vector<std::wstring> Notices() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    std::vector<Posted> Posts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }

    // Runs on the host thread for each notice, before it is recorded (set it before anything
    // can be posted).
    std::function<void()> onNotice;

private:
    // Subscribed with the bus's own words: the test engine's stand-in set (see TestSet).
    intptr_t OnSet(uintptr_t wparam, intptr_t, int&) {
        std::lock_guard<std::mutex> lock(mutex_);
        sets_.push_back(*reinterpret_cast<const TestSet*>(wparam));
        return 0;
    }
    intptr_t OnNotice(const std::wstring* text) {
        if (onNotice)
            onNotice();
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.push_back(*text);
        return 0;
    }
    intptr_t OnShowNotice(const ServiceNotice* notice) { return Note(MSG_SHOW_NOTICES, *notice); }
    intptr_t OnShowMessage(const ServiceNotice* notice) { return Note(MSG_SHOW_MESSAGE, *notice); }
    intptr_t OnReject(const std::wstring* text) { return Note(MSG_SERVICE_REJECTED, {L"", *text}); }
    intptr_t OnUrl(const std::wstring* url) { return Note(MSG_OPEN_URL, {L"", *url}); }
    intptr_t OnRule(const serialize_utf8* node) {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.push_back({MSG_RULE_RECEIVED, L"", L"", node->generate()});
        return 0;
    }
    intptr_t Note(unsigned int id, const ServiceNotice& notice) {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.push_back({id, notice.title, notice.text, ""});
        return 0;
    }

    Msg<BusObserver> msg_;
    mutable std::mutex mutex_;
    std::vector<TestSet> sets_;
    std::vector<std::wstring> notices_;
    std::vector<Posted> posts_;
};

// The service library as the program loads it, from the program folder, with a host thread;
// data.db and the registry file in a folder of the test's own; the rules map and the map
// store set. Released in the reverse order at the end.
class RealBusTest : public ::testing::Test {
protected:
    RealBusTest() {
        SetProgramDir(VARNEL_BIN_DIR);
        db_global::SetDatabaseFolder(temp.path().string());
        setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
        bus = GetTivolkPtr();
        host = std::make_unique<QueueHost>(bus);
        bus->SetHostWnd(host.get());
        g_pDbMap.store(&mapStore);
        g_pRulesMap.store(&rules);
        observer = std::make_unique<BusObserver>();
    }
    ~RealBusTest() override {
        observer.reset();
        g_pRulesMap.store(nullptr);
        host->Stop();        // no delivery through the proxy released next
        ReleaseTivolkPtr();  // the bus ends before the host object it may still call
        host.reset();
        g_pDbMap.store(nullptr);
        db_global::SetDatabaseFolder("");
        SetProgramDir("");
    }

    // Waits until the host thread has run everything posted so far.
    void FlushHost() { host->Flush(); }

    CapturingLog log;
    TempDir temp{"varnel_shell_"};
    iTivolkProxy* bus = nullptr;
    std::unique_ptr<QueueHost> host;
    FakeMapStore mapStore;
    RulesMap rules;
    std::unique_ptr<BusObserver> observer;
};

}  // namespace shelltest
