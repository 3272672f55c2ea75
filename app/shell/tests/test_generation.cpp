// One generation from the command to the set, through the stand-in service, the client, the
// service messages, the core queue and a rule's engine; and the ways it can go wrong.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GenerationRequest.h"
#include "app/shell/ReceivedRule.h"
#include "app/shell/ShellServices.h"
#include "app/shell/tests/ShellTestKit.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleText.h"
#include "platform/runtime/MessageBox.h"
#include "testsupport/ServiceProcess.h"

namespace {

using namespace shelltest;

class GenerationTest : public RealBusTest {
protected:
    struct Done {
        std::chrono::milliseconds delay;
        size_t setsBefore;
    };

    GenerationTest() {
        rules[RULE_INTEGER] = &rule;
        rule.SetText(RuleText(1, L"[1][2]加法", 12));
    }
    ~GenerationTest() override {
        services.reset();
        service.reset();
    }

    static NetClientTiming Fast() {
        NetClientTiming timing;
        timing.heartbeat = std::chrono::hours(1);
        timing.reconnect = 20ms;
        return timing;
    }

    void Start(const std::vector<std::string>& options, NetClientTiming timing = Fast()) {
        service = std::make_unique<ServiceProcess>(options);
        ASSERT_NE(service->Port(), 0);
        ShellServices::Options shell;
        shell.client = timing;
        shell.clock = [this] { return now.load(); };
        shell.core.postDone = [this](std::chrono::milliseconds delay) {
            std::lock_guard<std::mutex> lock(doneMutex);
            done.push_back({delay, observer->SetCount()});
        };
        services = std::make_unique<ShellServices>(shell);
        ASSERT_TRUE(services->StartClient(service->Port(), {"127.0.0.1"}));
        ASSERT_TRUE(WaitFor([&] { return services->Messages().ClientReady(); }));
    }

    std::vector<Done> DonePosts() {
        std::lock_guard<std::mutex> lock(doneMutex);
        return done;
    }
    bool CoreIdle() { return !services->Core().IsBusy() && services->Core().Waiting() == 0; }
    size_t Hellos(int connection) {
        return service->Count("request " + std::to_string(connection) + " 1251");
    }
    // Posts of the id seen so far.
    size_t PostsOf(unsigned int id) {
        size_t n = 0;
        for (const auto& post : observer->Posts())
            n += post.id == id;
        return n;
    }

    TestRule rule{RULE_INTEGER};
    std::atomic<int64_t> now{100};
    std::mutex doneMutex;
    std::vector<Done> done;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ShellServices> services;
};

TEST_F(GenerationTest, OneGenerationFromTheCommandToTheSet) {
    Start({"--delay=300"});
    ASSERT_TRUE(service->WaitForCount("request 1 1251", 1));
    EXPECT_EQ(bus->Dispatch(MSG_SERVICE_READY, 0, 0), 1);
    EXPECT_EQ(bus->Dispatch(MSG_FRAME_SERVICE_STATE, 0, 0), 0);
    GenerationRequest& generation = services->Generation();
    RuleCommandStates commands = DecideRuleCommands(generation.ReadInputs(&rule));
    EXPECT_TRUE(commands.generate && commands.add);
    EXPECT_FALSE(commands.stop);
    EXPECT_EQ(commands.running, 0);

    ASSERT_TRUE(generation.RequestGeneration(&rule));
    // One request waits for its answer; no further generation may start meanwhile.
    EXPECT_EQ(services->Pending().Size(), 1u);
    commands = DecideRuleCommands(generation.ReadInputs(&rule));
    EXPECT_FALSE(commands.generate || commands.add);
    ASSERT_TRUE(service->WaitForCount("answered 1 ", 1));
    EXPECT_EQ(service->Count("incomplete"), 0u);
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 1; }));

    const std::vector<TestSet> sets = observer->Sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].cells, 12);
    EXPECT_EQ(sets[0].title, L"加法");
    EXPECT_EQ(sets[0].sampleKey.size(), 32u);
    EXPECT_EQ(DonePosts()[0].delay, std::chrono::milliseconds(800));
    EXPECT_EQ(DonePosts()[0].setsBefore, 1u);
    EXPECT_EQ(services->Pending().Size(), 0u);
    EXPECT_EQ(rule.created.load(), 1);
    EXPECT_EQ(rule.destroyed.load(), 1);
    // The rule's core was stored in the map store.
    bool coreStored = false;
    for (const auto& [key, entry] : mapStore.Entries())
        coreStored = coreStored || entry.text.rfind(
                                       "\xFE\xFE"
                                       "CORE\xFF\xFE"
                                       "1042\xFF",
                                       0) == 0;
    EXPECT_TRUE(coreStored);
    EXPECT_TRUE(observer->Notices().empty());
    EXPECT_TRUE(WaitFor([&] { return CoreIdle(); }));
    EXPECT_TRUE(DecideRuleCommands(generation.ReadInputs(&rule)).generate);
    EXPECT_EQ(Hellos(1), 1u);
    EXPECT_EQ(service->Count("request 1 "), 2u);  // the hello and the one generation request
}

// No answer, an answer tagged "NO" and an answer with another sequence number leave the
// request pending until it expires (with its notice); an answer naming a rule that is not
// loaded is taken but runs nothing. None gives a set.
TEST_F(GenerationTest, AnswersThatStartNoGeneration) {
    struct Case {
        const char* option;
        long ruleId;
        bool late;     // the late-answer notice
        bool expires;  // the request expires with the no-answer notice
    };
    const Case cases[] = {
        {"--no-answer", 1, false, true},
        {"--svr-tag-no", 1, false, true},
        {"--wrong-sequence", 1, true, true},
        {nullptr, 77, false, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.option ? c.option : "unknown rule";
        std::vector<std::string> options = {"--notice=1250"};
        if (c.option)
            options.push_back(c.option);
        Start(options);
        ASSERT_TRUE(WaitFor([&] { return PostsOf(MSG_SHOW_NOTICES) == 1; })) << what;
        rule.SetText(RuleText(c.ruleId, L"Sums", 12));
        ASSERT_TRUE(services->Generation().RequestGeneration(&rule)) << what;
        ASSERT_TRUE(service->WaitUntil([](const ServiceProcess::Lines& lines) {
            for (const std::string& line : lines)
                if (line.rfind("answered 1 ", 0) == 0 || line.rfind("unanswered 1 ", 0) == 0)
                    return true;
            return false;
        })) << what;
        // The client handles messages in order: once the notice that answers a second hello
        // has come, the answer before it has been handled.
        ASSERT_TRUE(services->Messages().SendHello());
        ASSERT_TRUE(WaitFor([&] { return PostsOf(MSG_SHOW_NOTICES) == 2; })) << what;
        ASSERT_TRUE(WaitFor([&] { return CoreIdle(); }));
        FlushHost();
        std::vector<std::wstring> expected;
        if (c.late)
            expected.push_back(ServiceMessages::kLateAnswerNotice);
        EXPECT_EQ(observer->Notices(), expected) << what;
        EXPECT_EQ(services->Pending().Size(), c.expires ? 1u : 0u) << what;
        now += 6;
        EXPECT_EQ(services->Messages().ExpirePending(), c.expires) << what;
        FlushHost();
        if (c.expires)
            expected.push_back(ServiceMessages::kNoAnswerNotice);
        EXPECT_EQ(observer->Notices(), expected) << what;
        EXPECT_EQ(observer->SetCount(), 0u) << what;
        EXPECT_EQ(rule.created.load(), 0) << what;
        services.reset();
        observer = std::make_unique<BusObserver>();
    }
    EXPECT_EQ(log.CountContaining("naming rule 77, which is not loaded"), 1u);
}

// A sheet that 32771 cleared is kept until its run is over: not while the request waits; then
// it comes back when the run left no problem on the page (an answer naming a rule that is not
// loaded, a request that expires, a request that is not sent) and is let go when it did.
TEST_F(GenerationTest, AClearedSheetComesBackOnceItsRunIsOverWithoutProblems) {
    struct Case {
        const char* what;
        const char* option;
        long ruleId;
        bool sent;      // the client takes the request
        bool problems;  // the run's set reached the page
    };
    const Case cases[] = {
        {"a set of problems", nullptr, 1, true, true},
        {"a rule that is not loaded", nullptr, 77, true, false},
        {"no answer", "--no-answer", 1, true, false},
        {"not sent", nullptr, 1, false, false},
    };
    const ClearedSheet cleared{"sheet", L"我的题目", true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> options;
        if (c.option)
            options.push_back(c.option);
        Start(options);
        GenerationRequest& generation = services->Generation();
        const auto back = [&] {
            return generation.TakeBackClearedSheet([&] { return c.problems; });
        };
        EXPECT_FALSE(back());  // nothing kept yet
        rule.SetText(RuleText(c.ruleId, L"Sums", 12));
        std::string body;
        ASSERT_TRUE(generation.MakeRequest(&rule, body));
        generation.KeepClearedSheet(cleared);
        if (!c.sent)
            services->StopClient();
        EXPECT_EQ(generation.SendRequest(body), c.sent);
        if (c.option) {
            ASSERT_TRUE(service->WaitForCount("unanswered 1 ", 1));
            EXPECT_FALSE(back());
            now += 6;
            ASSERT_TRUE(services->Messages().ExpirePending());
        } else if (c.sent) {
            ASSERT_TRUE(WaitFor([&] { return services->Core().Handled() == 1 && CoreIdle(); }));
        }
        const std::optional<ClearedSheet> sheet = back();
        ASSERT_EQ(sheet.has_value(), !c.problems);
        if (sheet) {
            EXPECT_EQ(sheet->pageText, cleared.pageText);
            EXPECT_EQ(sheet->title, cleared.title);
            EXPECT_TRUE(sheet->showAnswers);
        }
        EXPECT_FALSE(generation.TakeBackClearedSheet([] { return false; }));  // let go
        EXPECT_EQ(observer->SetCount(), c.problems ? 1u : 0u);
        services.reset();
        observer = std::make_unique<BusObserver>();
    }
}

// A second 生成题目 over the page that the first cleared (nothing to clear: no sheet kept) before
// the frame took the first run's sheet back: the first run left no problem, the second's answer
// is in the core queue. The kept sheet waits for the second run too: given back now, the second
// run's problems would land on it. Once that run is over the sheet comes back only when it left
// no problem either.
TEST_F(GenerationTest, AClearedSheetWaitsForARunStartedBeforeItCameBack) {
    for (const bool problems : {true, false}) {
        SCOPED_TRACE(problems ? "the second run leaves problems" : "neither run leaves one");
        Start({});
        auto gate = std::make_shared<std::atomic<bool>>(false);
        rule.createGate = gate;
        GenerationRequest& generation = services->Generation();
        const ClearedSheet cleared{"sheet", L"我的题目", false};

        rule.SetText(RuleText(77, L"Sums", 12));  // a rule that is not loaded: no problem
        std::string body;
        ASSERT_TRUE(generation.MakeRequest(&rule, body));
        generation.KeepClearedSheet(cleared);
        ASSERT_TRUE(generation.SendRequest(body));
        ASSERT_TRUE(WaitFor([&] { return services->Core().Handled() == 1; }));

        rule.SetText(RuleText(1, L"Sums", 12));
        ASSERT_TRUE(generation.RequestGeneration(&rule));
        ASSERT_TRUE(
            WaitFor([&] { return services->Pending().Size() == 0 && services->Core().IsBusy(); }));
        EXPECT_FALSE(generation.TakeBackClearedSheet([] { return false; }));

        gate->store(true);
        ASSERT_TRUE(WaitFor([&] { return services->Core().Handled() == 2 && CoreIdle(); }));
        const std::optional<ClearedSheet> sheet =
            generation.TakeBackClearedSheet([&] { return problems; });
        ASSERT_EQ(sheet.has_value(), !problems);
        if (sheet) {
            EXPECT_EQ(sheet->title, cleared.title);
        }
        EXPECT_FALSE(generation.TakeBackClearedSheet([] { return false; }));  // let go
        EXPECT_EQ(observer->SetCount(), 1u);
        services.reset();
        observer = std::make_unique<BusObserver>();
    }
}

// The service closes the connection while the engine runs: the client connects again and says
// hello once more, and the run still hands on its whole set.
TEST_F(GenerationTest, TheServiceClosingDuringARun) {
    rule.Behaviour().hold->store(4);
    // The service closes a connection after its third frame: the hello, the generation request
    // and a diagnostic report sent once the engine runs.
    Start({"--close-after=3"});
    ASSERT_TRUE(services->Generation().RequestGeneration(&rule));
    ASSERT_TRUE(WaitFor([&] { return services->Core().Progress() > 0; }));
    ASSERT_TRUE(service->WaitForCount("request 1 1251", 1));
    serialize_utf8 report("HEAD");
    report.set_attr("ASSERT", "[CoreQueue.cpp::Run:1]-[report]");
    ASSERT_TRUE(
        services->Messages().SendRequest(ServiceMessages::kAssertReport, report.generate(false)));
    ASSERT_TRUE(service->WaitForCount("request 1 1266", 1));
    ASSERT_TRUE(service->WaitForCount("closing 1", 1));
    ASSERT_TRUE(service->WaitForCount("request 2 1251", 1));
    ASSERT_TRUE(WaitFor([&] { return services->Messages().ClientReady(); }));
    rule.Behaviour().hold->store(INT_MAX);
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 1; }));
    EXPECT_EQ(observer->Sets().at(0).cells, 12);
    services.reset();
    // Exactly one hello after each connection key.
    for (int connection = 1; service->Count("key " + std::to_string(connection) + " ") > 0;
         ++connection) {
        EXPECT_LE(Hellos(connection), 1u) << connection;
        if (connection <= 2) {
            EXPECT_EQ(Hellos(connection), 1u) << connection;
        }
    }
    EXPECT_GE(service->Count("closing"), 1u);
}

// The stop command during a long run: the set holds what was made, without the shortfall
// notice; while the run goes on only the stop command is enabled.
TEST_F(GenerationTest, TheStopCommandDuringALongRun) {
    rule.SetText(RuleText(1, L"Long", 150));
    rule.Behaviour().hold->store(5);
    Start({});
    ASSERT_TRUE(services->Generation().RequestGeneration(&rule));
    ASSERT_TRUE(WaitFor([&] { return services->Core().Progress() == 5 * 1000 / 300; }));
    const RuleCommandStates commands = DecideRuleCommands(services->Generation().ReadInputs(&rule));
    EXPECT_TRUE(commands.stop);
    EXPECT_FALSE(commands.generate || commands.add);
    EXPECT_EQ(commands.running, 1);
    EXPECT_TRUE(services->Generation().StopGeneration());
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 1; }));
    EXPECT_EQ(observer->Sets().at(0).cells, 5);
    FlushHost();
    EXPECT_TRUE(observer->Notices().empty());
    EXPECT_FALSE(services->Generation().StopGeneration());
}

// A rule the service shares (as the service sends it) is offered to the user and, taken,
// reaches the rule importer as an export whose main rule is that rule.
TEST_F(GenerationTest, ASharedRuleIsStored) {
    Start({"--push-rule"});
    ASSERT_TRUE(WaitFor([&] { return PostsOf(MSG_RULE_RECEIVED) == 1; }));
    serialize_utf8 node;
    for (const auto& post : observer->Posts()) {
        if (post.id == MSG_RULE_RECEIVED) {
            ASSERT_TRUE(node.load(post.node));
        }
    }
    struct Importer final : iRuleImporter {
        bool ImportRuleExport(const std::string& text, std::string* main) override {
            serialize_utf8 root;
            if (!root.load(text) || root.get_name() != "ExportRule" || !root.find_child("MainRule"))
                return false;
            *main = OwnBase64Decode(root.find_child("MainRule")->get_attr("data"));
            return true;
        }
    } importer;
    plat::MessageBoxRecorder boxes(plat::IDYES);
    const std::string main = AcceptReceivedRule(node, importer);
    EXPECT_EQ(GetRuleNameOfText(main), L"Pushed rule");
    EXPECT_EQ(boxes.Entries().size(), 1u);
}

// Without a ready connection a generation is refused with a message box and nothing waits.
TEST_F(GenerationTest, NoGenerationWithoutTheService) {
    ShellServices::Options shell;
    services = std::make_unique<ShellServices>(shell);
    plat::MessageBoxRecorder boxes;
    EXPECT_FALSE(DecideRuleCommands(services->Generation().ReadInputs(&rule)).generate);
    EXPECT_FALSE(services->Generation().RequestGeneration(&rule));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, GenerationRequest::kNotConnectedText);
    EXPECT_EQ(services->Pending().Size(), 0u);
    EXPECT_EQ(DecideRuleCommands(services->Generation().ReadInputs(&rule)).running, 1);
    EXPECT_EQ(bus->Dispatch(MSG_FRAME_SERVICE_STATE, 0, 0), 0xFFFFFF);
}

}  // namespace
