#include "app/shell/CoreQueue.h"

#include <malloc.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/tasks/SafeList.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusSend.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"

namespace {

constexpr std::chrono::milliseconds kPumpPeriod{10};

// A decimal text of digits only, as an int.
bool ReadCoreType(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9)
        return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    value = n;
    return true;
}

}  // namespace

int ExpectedCoreType(RuleGUIId id) {
    switch (id) {
        case RULE_INTEGER:
            return 1042;
        case RULE_REMAINDER:
            return 1043;
        case RULE_COMPARE:
            return 1044;
        case RULE_FORMULA:
            return 1095;
        case RULE_UNIT_CONVERSION:
            return 2000;
        case RULE_SUDOKU:
            return 2035;
        case RULE_GROUP_COMBINER:
            return 3030;
        case RULE_SECTION_COMBINER:
            return 3060;
        default:
            return 0;
    }
}

struct CoreQueue::State {
    explicit State(Options o) : options(std::move(o)) {}

    // What an accepted answer hands to the engine run.
    struct Answer {
        serialize_utf8 root;
        serialize_utf8* rule = nullptr;  // the "RULE" node of root
        iRule* owner = nullptr;          // the rule that makes the engine and takes it back
        std::wstring title;
        std::string sampleKey;
    };

    bool Check(const std::string& text, Answer& answer);
    void BeginHandling();  // an answer is in hand; no stop asked for yet
    bool Run(const std::string& text);
    void Loop(const ThreadHelper::StopSignal& signal);
    void ReleaseMemory() {
        if (options.releaseMemory)
            options.releaseMemory();
        else
            malloc_trim(0);
    }
    void PostDone() {
        if (options.postDone)
            options.postDone(options.doneDelay);
        else
            BusPostDelayed<MSG_GENERATION_DONE>(
                GetTivolkPtr(), static_cast<unsigned int>(options.doneDelay.count()));
    }

    const Options options;
    SafeList<std::string> texts;
    std::atomic<bool> busy{false};
    std::atomic<uint64_t> handled{0};  // answers whose handling ended

    std::mutex endMutex;
    std::condition_variable endChanged;  // the worker's end, for Stop's pumped wait
    bool ended = false;

    mutable std::mutex engineMutex;  // guards the three below
    iEngine* current = nullptr;      // the running engine, published by the worker
    bool handling = false;           // an answer is being handled
    bool stopAsked = false;          // a stop came before the answer's engine existed
};

bool CoreQueue::State::Check(const std::string& text, Answer& answer) {
    if (!answer.root.load(text)) {
        LogError("Core queue: an answer that does not parse was dropped");
        return false;
    }
    serialize_utf8* rule = answer.root.find_child("RULE");
    if (!rule || !rule->find_child("RH") || !rule->find_child("CORE") ||
        !answer.root.find_child("FRAME_HEAD")) {
        LogError("Core queue: an answer without its rule or frame head was dropped");
        return false;
    }
    const std::string ruleText = rule->generate(false);
    RHData head;
    if (!LoadRuleHead(ruleText, head)) {
        LogError("Core queue: an answer whose rule head does not load was dropped");
        return false;
    }
    if (head.RULE_ID <= 0 || head.RULE_ID > INT_MAX) {
        LogError("Core queue: an answer naming rule %ld was dropped", head.RULE_ID);
        return false;
    }
    const auto id = static_cast<RuleGUIId>(head.RULE_ID);
    iRule* owner = FindRule(id);
    if (!owner) {
        LogError("Core queue: an answer naming rule %ld, which is not loaded, was dropped",
                 head.RULE_ID);
        return false;
    }
    const int wanted = head.wanted.load();
    if (!RHData::IsWantedAllowed(wanted)) {
        LogError("Core queue: an answer asking for %d problems was dropped", wanted);
        return false;
    }
    int coreType = 0;
    const int expected = ExpectedCoreType(id);
    if (!ReadCoreType(rule->find_child("CORE")->get_value(), coreType) || expected == 0 ||
        coreType != expected) {
        LogError("Core queue: an answer whose core does not belong to rule %ld was dropped",
                 head.RULE_ID);
        return false;
    }
    // Accepted: the core is stored, and its key makes the sample key.
    RHData stored;
    if (!SplitRuleText(ruleText, stored)) {
        LogError("Core queue: the rule of an answer could not be stored");
        return false;
    }
    answer.rule = rule;
    answer.owner = owner;
    answer.title = StripNameGroups(head.RULE_NAME);
    answer.sampleKey = stored.GetTTKey();
    return true;
}

void CoreQueue::State::BeginHandling() {
    std::lock_guard<std::mutex> lock(engineMutex);
    handling = true;
    stopAsked = false;
}

bool CoreQueue::State::Run(const std::string& text) {
    // The answer is in hand since BeginHandling: a stop asked for from then on reaches it.
    struct EndHandling {
        State& state;
        ~EndHandling() {
            std::lock_guard<std::mutex> lock(state.engineMutex);
            state.current = nullptr;
            state.handling = false;
            state.stopAsked = false;
            state.handled.fetch_add(1);
        }
    } endHandling{*this};

    Answer answer;
    if (!Check(text, answer))
        return false;

    iEngine* engine = nullptr;
    try {
        engine = answer.owner->CreateEngine(answer.rule);
    } catch (...) {
        LogError("Core queue: the rule failed to make its engine");
        return false;
    }
    if (!engine)
        return false;
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        current = engine;
        if (stopAsked)
            engine->Stop();
    }
    bool done = false;
    try {
        engine->Start();
        engine->m_Task.Wait();
        engine->Output(answer.title, answer.sampleKey, nullptr);
        done = true;
    } catch (const std::exception& e) {
        LogError("Core queue: an engine run failed: %s", e.what());
    } catch (...) {
        LogError("Core queue: an engine run failed");
    }
    // No reader reaches the engine once it is cleared here.
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        current = nullptr;
    }
    // The rule that made the engine takes it back (the engine knows nothing of it).
    try {
        answer.owner->DestroyEngine(engine);
    } catch (...) {
        LogError("Core queue: the rule failed to destroy its engine");
    }
    // The answer is handled: a stop from now on finds nothing to stop, also once the done
    // message has been posted.
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        handling = false;
        stopAsked = false;
    }
    ReleaseMemory();
    if (done)
        PostDone();
    return done;
}

void CoreQueue::State::Loop(const ThreadHelper::StopSignal& signal) {
    while (!signal.Requested()) {
        // An idle worker waits on its signal, not on a period: Post wakes it after queueing
        // the text (a wake that comes before the wait ends the wait at once) and Stop (also
        // the destructor's) requests the end, so an answer starts as soon as it is posted
        // and the worker does not wake while nothing is queued.
        std::string text;
        if (!texts.PopFront(text)) {
            signal.Wait();
            continue;
        }
        // A stop asked for as soon as the queue shows itself busy must find the answer in hand.
        BeginHandling();
        busy.store(true);
        try {
            Run(text);
        } catch (...) {
            LogError("Core queue: an answer could not be handled");
        }
        busy.store(false);
    }
    std::lock_guard<std::mutex> lock(endMutex);
    ended = true;
    endChanged.notify_all();
}

CoreQueue::CoreQueue(Options options)
    : state_(std::make_shared<State>(std::move(options))), worker_(state_->options.stopWait) {
    std::shared_ptr<State> state = state_;
    if (!worker_.Start([state](const ThreadHelper::StopSignal& signal) { state->Loop(signal); })) {
        LogFatal("Create core queue worker failed");
        std::lock_guard<std::mutex> lock(state_->endMutex);
        state_->ended = true;
    }
}

CoreQueue::~CoreQueue() {
    Stop();
}

void CoreQueue::Post(std::string text) {
    if (worker_.IsStopRequested())
        return;
    state_->texts.PushBack(std::move(text));
    worker_.Wake();
}

bool CoreQueue::IsBusy() const {
    return state_->busy.load();
}

uint64_t CoreQueue::Handled() const {
    return state_->handled.load();
}

size_t CoreQueue::Waiting() const {
    return state_->texts.Count();
}

int CoreQueue::Progress() const {
    int progress = -1;
    WithCurrentEngine([&](iEngine& engine) { progress = engine.GetProgress(); });
    return progress;
}

bool CoreQueue::StopCurrent() {
    std::lock_guard<std::mutex> lock(state_->engineMutex);
    if (state_->current) {
        state_->current->Stop();
        return true;
    }
    if (!state_->handling)
        return false;
    state_->stopAsked = true;
    return true;
}

bool CoreQueue::WithCurrentEngine(const std::function<void(iEngine&)>& fn) const {
    std::lock_guard<std::mutex> lock(state_->engineMutex);
    if (!state_->current)
        return false;
    fn(*state_->current);
    return true;
}

void CoreQueue::Stop(const std::function<void()>& pump) {
    if (stopped_)
        return;
    stopped_ = true;
    State& state = *state_;
    worker_.RequestStop();
    StopCurrent();
    std::string dropped;
    while (state.texts.PopFront(dropped)) {
    }
    const auto deadline = std::chrono::steady_clock::now() + state.options.stopWait;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(state.endMutex);
            if (state.endChanged.wait_for(lock, kPumpPeriod, [&] { return state.ended; }))
                break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        if (pump)
            pump();
    }
    bool ended;
    {
        std::lock_guard<std::mutex> lock(state.endMutex);
        ended = state.ended;
    }
    // A worker past its loop only has to return; one still inside an engine run is abandoned.
    worker_.Stop(ended ? state.options.stopWait : std::chrono::milliseconds(0));
}

bool CoreQueue::RunAnswer(const std::string& text) {
    state_->BeginHandling();
    return state_->Run(text);
}
