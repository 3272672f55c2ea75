#pragma once
// Helpers of the group tests: saved rule instances in a stand-in map store, stand-in
// sub-engines whose rules can make a fixed number of different problems, and the source that
// makes them.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/jelmin/core/GRPRunData.h"

// Stores a "CORE" text for the rule and returns the instance's head (checked or not).
inline RHData SavedInstance(long ruleId, const std::wstring& name, bool checked = true,
                            int count = 7) {
    serialize_utf8 core("CORE");
    core.set_attr("CORE", std::to_string(ruleId));
    core.set_attr_w("NAME", name);
    RHData head;
    head.RULE_ID = ruleId;
    head.RULE_NAME = name;
    head.V = checked;
    head.wanted = count;
    head.COREMD6 = SaveNodeToMap(&core);
    return head;
}

// A stand-in engine whose rule allows `capacity` different problems: a run produces
// min(wanted, capacity) and, when that is short, ends as exhausted or (`idle`) by its idle
// limit; its output is "<tag><i>" with the answer "<tag><i>=".
class FakeSubEngine final : public iEngine {
public:
    FakeSubEngine(std::wstring tag, int capacity, bool idle, iTivolkProxy* pools)
        : iEngine(pools), tag_(std::move(tag)), capacity_(capacity), idle_(idle) {
        m_pRunData = &head_;
        m_pLoop = &loop_;
        SetMasterPause([](int) {});
    }
    bool Init(serialize_utf8*) override { return true; }
    int GetWeight(std::wstring) override { return 0; }
    void SetWanted(int n) override {
        iEngine::SetWanted(n);
        std::lock_guard<std::mutex> lock(mutex_);
        wantedHistory.push_back(n);
    }
    void _StartRunning() override {
        std::lock_guard<std::recursive_mutex> lock(head_.m_cs);
        if (head_.stopped.load() == 0)
            head_.produced.store(std::min(head_.wanted.load(), capacity_));
        const bool short_ = head_.produced.load() < head_.wanted.load();
        loop_.Finish(!short_ ? RunEnd::kProduced : idle_ ? RunEnd::kIdle : RunEnd::kExhausted);
    }
    void Output(std::wstring, std::string, CellDataOneSet* block) override {
        CellBaseData cell;
        for (int i = 0; block && i < std::min(head_.produced.load(), head_.wanted.load()); ++i) {
            const std::wstring q = tag_ + std::to_wstring(i);
            cell.SetText(q, std::wstring());
            cell.SetDaan(q + L"=");
            block->PushData_OS(cell);
        }
    }
    std::vector<int> WantedHistory() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wantedHistory;
    }

private:
    std::wstring tag_;
    int capacity_;
    bool idle_;
    RHData head_;
    WorkerLoop loop_{head_};
    std::mutex mutex_;
    std::vector<int> wantedHistory;
};

// Rule id -> how many different problems that rule allows; the engines made and given back.
class FakeSource final : public iSubEngineSource {
public:
    explicit FakeSource(iTivolkProxy* pools) : pools_(pools) {}
    iEngine* CreateSubEngine(long ruleId, serialize_utf8* rule) override {
        auto it = capacity.find(ruleId);
        if (it == capacity.end() || !rule || !rule->find_child("CORE"))
            return nullptr;
        auto* engine = new FakeSubEngine(rule->find_child("CORE")->get_attr_w("NAME"), it->second,
                                         idle.count(ruleId) != 0, pools_);
        made.push_back(engine);
        return engine;
    }
    void DestroySubEngine(long ruleId, iEngine* engine) override {
        destroyed.push_back(ruleId);
        iEngine::Destroy(engine);
    }
    std::map<long, int> capacity;
    std::set<long> idle;  // rules whose short runs end by their idle limit
    std::vector<FakeSubEngine*> made;
    std::vector<long> destroyed;  // the rule id each engine was given back with

private:
    iTivolkProxy* pools_;
};
