/*
 * Runs a sheet by giving each section to a group engine of its own and adding up their progress.
 * Init fills the shared run data, a worker then starts and polls the engines in RunSections, and
 * Output collects their cells. Engines, sections and result blocks are matched by index alone, so
 * the three lists must keep the same order. The engines stay in the run data until the destructor
 * gives them back to their factory.
 */
#include "rules/harvo/engine/PGEngine.h"

#include <thread>
#include <utility>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusSend.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/SubjectRecords.h"
#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/plugin/PluginBus.h"

void PGRunData::CreateSections() {
    if (!m_vecSubEngines.empty())
        return;
    iEngineFactory* group = FindEngineFactory(RULE_GROUP_COMBINER);
    if (!group)
        return;
    m_pGroupFactory = group;
    for (PGSection& section : m_vecSections) {
        section.head.RULE_ID = RULE_GROUP_COMBINER;
        // This tree lives for one pass only, so CreateEngine must take what it needs from it
        // before returning.
        serialize_utf8 rule("RULE");
        section.head.Generate(rule.add_child("RH"));
        section.WriteGroupCore(rule.add_child("CORE"));
        m_vecSubEngines.push_back(group->CreateEngine(&rule));
    }
}

void PGRunData::RunSections() {
    // One worker polls per run: the token is taken whole, so a second worker never sees it
    // positive, and it is not given back at the end (a worker that the master started during
    // the run but that comes to run only after it would run the sheet again); Init arms it.
    if (m_nPoller.exchange(0) <= 0)
        return;
    m_vecResultBlocks.clear();
    LoadSubjectsRecord load;
    load.text = &m_strSkeleton;
    load.blocks = &m_vecResultBlocks;
    SendTivolkMsg<MSG_LOAD_SUBJECTS>(nullptr, &load);
    if (load.loaded) {
        for (iEngine* engine : m_vecSubEngines) {
            if (engine)
                engine->Start();
        }
    }
    // Starts as true so that the counts are written at least once, even with no engine or an
    // unloaded skeleton.
    bool running = true;
    while (running) {
        if (m_pollPause)
            m_pollPause();
        else
            std::this_thread::sleep_for(PGEngine::kPollPeriod);
        int produced = 0, limit = 0;
        running = false;
        for (iEngine* engine : m_vecSubEngines) {
            if (!engine)
                continue;
            produced += engine->GetProduced();
            limit += engine->GetLimit();
            // Engines are not started when the skeleton did not load, so their task state must not
            // keep the loop alive. The sums cover each engine, running or not: 3 of 10 and 4 of 8
            // give 7 of 18.
            running = running || (load.loaded && !engine->m_Task.IsDone());
        }
        {
            // Held for the write only, not during the pause or the engine calls, because
            // StopSections needs the same lock.
            std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
            m_RHData.produced = produced;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
            m_RHData.limit = limit;
        }
    }
}

void PGRunData::StopSections() {
    {
        // The poll loop does not look at these flags; it ends once the engines' tasks are done.
        std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
        m_RHData.stopped = 1;
        m_RHData.finished = 1;
    }
    for (iEngine* engine : m_vecSubEngines) {
        if (engine && !engine->m_Task.IsDone())
            engine->Stop();
    }
}

void PGRunData::DestroySections() {
    for (iEngine* engine : m_vecSubEngines) {
        // The factory pointer is set here, since CreateSections stores it before it adds an entry.
        if (engine)
            m_pGroupFactory->DestroyEngine(engine);
    }
    m_vecSubEngines.clear();
}

PGEngine::PGEngine(iTivolkProxy* pools) : iEngine(pools) {
    // Points into a member, so it stays valid when Init assigns a new record to it.
    m_pRunData = &m_RunData.m_RHData;
}

PGEngine::~PGEngine() {
    m_RunData.DestroySections();
}

bool PGEngine::Init(serialize_utf8* rule) {
    // A head holding a value the number kinds refuse is refused too (LoadRuleNode).
    PGCore loaded;
    // Loaded into a local first, so a refused rule changes only the error text and not the run
    // data.
    if (std::string why = LoadRuleNode(rule, loaded); !why.empty()) {
        m_strInitError = std::move(why);
        return false;
    }
    serialize_utf8* core = rule->find_child("CORE");
    loaded.BuildSkeleton(core);  // after Load: the sections still saw their cells
    m_RunData.m_RHData = loaded.m_RHData;
    m_RunData.m_RHData.produced = 0;
    m_RunData.m_RHData.stopped = 0;
    m_RunData.m_RHData.finished = 0;
    m_RunData.m_CoreType = loaded.m_CoreType;
    m_RunData.m_strSkeleton = std::move(loaded.m_strSkeleton);
    m_RunData.m_vecSections = std::move(loaded.m_vecSections);
    m_RunData.CreateSections();
    // Armed last: a worker that takes the token finds the skeleton, the sections and the engines
    // in place.
    m_RunData.m_nPoller = 1;
    return true;
}

void PGEngine::Output(std::wstring, std::string sampleKey, CellDataOneSet*) {
    const std::vector<iEngine*>& engines = m_RunData.m_vecSubEngines;
    for (size_t i = 0; i < engines.size(); ++i) {
        if (!engines[i])
            continue;
        CellDataOneSet block;
        engines[i]->Output(m_RunData.m_vecSections[i].head.RULE_NAME, "", &block);
        // If the first section has no engine, the check above skips it and no sample is saved; a
        // later section does not stand in.
        if (i == 0 && !sampleKey.empty())
            block.SampleSave_OS(sampleKey);
        // A section without a result block (the skeleton did not load) hands nothing over.
        if (i >= m_RunData.m_vecResultBlocks.size())
            continue;
        SubRuleSubjectsRecord ready;
        // The record points at a local block, so the receiver must take the cells during the send.
        ready.set = &block;
        ready.target = m_RunData.m_vecResultBlocks[i];
        SendTivolkMsg<MSG_SUBRULE_SUBJECTS_READY>(nullptr, &ready);
    }
    BusPost<MSG_PAGE_REFRESH_RESULT_PAGE>(GetTivolkPtr());
}

iEngineFactory& PGEngineFactory() {
    static CombinerEngineFactory<PGEngine> factory(RULE_SECTION_COMBINER);
    return factory;
}
