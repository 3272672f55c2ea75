/*
 * Runs the sub-engines of a group and balances the work between them. Prepare must come first, as
 * CreateSubEngines reads the rows and wanted count it copies; the poll loop then needs an armed
 * token. While it runs, the loop sums the sub-engines' counts into the group's head and moves
 * shares from engines that ran dry to those that finished. The stop flags in that head are how a
 * stop reaches the loop.
 */
#include "rules/jelmin/core/GRPRunData.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/iEngine.h"

GRPRunData::GRPRunData(iSubEngineSource& source) : m_source(source) {}

GRPRunData::~GRPRunData() {
    DestroySubEngines();
}

void GRPRunData::Prepare(const GRPCore& loaded) {
    std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
    m_CoreType = loaded.m_CoreType;
    m_RHData = loaded.m_RHData;
    // The copied head brings its counters and flags along, so they are reset after the copy; a
    // leftover stop flag would end the next run early.
    m_RHData.produced.store(0);
    m_RHData.stopped.store(0);
    m_RHData.finished.store(0);
    m_Rows = loaded.m_Rows;
}

void GRPRunData::CreateSubEngines() {
    if (!m_SubEngines.empty())
        return;
    m_SubEngines.reserve(m_Rows.size());  // the two lists grow together
    m_SubRuleIds.reserve(m_Rows.size());
    for (const RHData& row : m_Rows) {
        if (!row.V || row.RULE_ID == RULE_GROUP_COMBINER || row.RULE_ID == RULE_SECTION_COMBINER)
            continue;
        serialize_utf8 rule;
        if (!rule.load(StoredRuleText(row)) || !rule.find_child("CORE"))
            continue;
        // The rule id is kept at the same index as its engine, because DestroySubEngines pairs the
        // two lists by position.
        if (iEngine* engine = m_source.CreateSubEngine(row.RULE_ID, &rule)) {
            m_SubEngines.push_back(engine);
            m_SubRuleIds.push_back(row.RULE_ID);
        }
    }
    // The split counts engines made, not rows: with 10 wanted and three checked rows of which one
    // is refused, the two engines get 5 each. With no engine the list of parts is empty.
    const std::vector<int> parts =
        SplitCount(m_RHData.wanted.load(), static_cast<int>(m_SubEngines.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        m_SubEngines[i]->SetWanted(parts[i]);
}

void GRPRunData::DestroySubEngines() {
    for (size_t i = 0; i < m_SubEngines.size(); ++i)
        m_source.DestroySubEngine(m_SubRuleIds[i], m_SubEngines[i]);
    m_SubEngines.clear();
    m_SubRuleIds.clear();
}

void GRPRunData::RunSubEngines() {
    // One worker polls: the token is taken in one step, so two workers never both pass.
    const int token = m_pollerToken.exchange(0);
    // A worker that finds no token leaves at once; its exchange wrote 0 over 0, so the poller is
    // not affected.
    if (token <= 0)
        return;
    for (iEngine* engine : m_SubEngines)
        engine->Start();
    int shortfall = 0;
    std::set<iEngine*> exhausted;
    for (;;) {
        if (m_pollPause)
            m_pollPause();
        else
            std::this_thread::sleep_for(kPollPeriod);
        // Read once per pass, so every decision below sees the same answer.
        const bool stopped = m_RHData.stopped.load() != 0;
        long long producedSum = 0, limitSum = 0;
        bool running = false;
        std::vector<iEngine*> satisfied;
        for (iEngine* engine : m_SubEngines) {
            const int produced = engine->GetProduced();
            producedSum += produced;
            limitSum += engine->GetLimit();
            if (!engine->m_Task.IsDone()) {
                running = true;
                // A stop that reached only the group's flags (a worker's stop) ends the
                // sub-engines too.
                if (stopped)
                    engine->Stop();
                continue;
            }
            const int lack = engine->GetWanted() - produced;
            if (lack < 1)
                satisfied.push_back(engine);
            else if (exhausted.insert(engine).second)
                shortfall += lack;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
            m_RHData.produced.store(static_cast<int>(std::min<long long>(producedSum, INT32_MAX)));
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
            m_RHData.limit.store(static_cast<int>(std::min<long long>(limitSum, INT32_MAX)));
        }
        // Finished engines alone do not end the loop: while a shortfall remains and some engine
        // reached its share, another round is started below.
        if (!running && (shortfall == 0 || satisfied.empty() || stopped))
            break;
        if (shortfall > 0 && !satisfied.empty() && !stopped) {
            iEngine* chosen = nullptr;
            int least = 1000000;
            for (iEngine* engine : satisfied) {
                const int wanted = engine->GetWanted();
                // The smallest share grows first, which keeps the shares close together. Shares of
                // 1000000 or more are never chosen.
                if (wanted < least) {
                    least = wanted;
                    chosen = engine;
                }
            }
            if (!chosen) {
                shortfall = 0;  // no share can grow: the loop ends once none runs
                continue;
            }
            const std::vector<int> thirds = SplitCount(shortfall, 3);
            // The largest third is at least 1 for any shortfall, so each round makes progress: 10
            // splits into 3, 3, 4, so 4 are placed and 6 remain; a shortfall of 1 splits into 0,
            // 0, 1.
            const int share = *std::max_element(thirds.begin(), thirds.end());
            chosen->SetWanted(least + share);
            // The placed part leaves the shortfall now. If the chosen engine then runs dry itself,
            // its lack is added back through the set above.
            shortfall -= share;
            chosen->Start();
        }
    }
    // Gives the token back, so that a later run can poll without a new Init.
    m_pollerToken.fetch_add(token);
}

RunEnd GRPRunData::SubEnginesEnd() const {
    // The first engine that did not try everything decides the result; a group without sub-engines
    // counts as exhausted.
    for (iEngine* engine : m_SubEngines) {
        const RunEnd end = engine->GetRunEnd();
        if (!TriedEverything(end))
            return end;
    }
    return RunEnd::kExhausted;
}

void GRPRunData::StopSubEngines() {
    // The flags are set before the engines are stopped, so a poll pass that begins afterwards
    // hands out no more shares.
    m_RHData.stopped.store(1);
    m_RHData.finished.store(1);
    for (iEngine* engine : m_SubEngines)
        if (!engine->m_Task.IsDone())
            engine->Stop();
}
