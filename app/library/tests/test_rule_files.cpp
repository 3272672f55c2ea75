// Rule files: the bytes of a small rule's file, export then import restoring the sub-rules
// under their keys, damaged files refused with their message, a failed part named, files beyond
// the bounds refused before their parts are decoded, a refused write that keeps nothing, the
// import beside the window with its stop, and the received forms that the importer takes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/library/RuleFiles.h"
#include "app/library/tests/LibraryTest.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "platform/base/Utf8Codec.h"
#include "services/tablestore/WriteFailureText.h"
#include "testsupport/AllocationWatch.h"
#include "testsupport/PumpEvents.h"
#include "testsupport/WaitFor.h"

namespace {

using Clock = std::chrono::steady_clock;

class Chooser final : public iRuleFileChooser {
public:
    std::string ChooseSavePath(const std::wstring& proposed) override {
        proposals.push_back(proposed);
        return savePath;
    }
    std::string ChooseOpenPath() override { return openPath; }
    std::string savePath, openPath;
    std::vector<std::wstring> proposals;
};

// The text with every noise item taken out; false when one is not 1 to 7 capital letters.
bool StripNoise(std::string& text, int* count) {
    const std::string item = "\xFE_@!\xFF\xFE";
    *count = 0;
    for (size_t at; (at = text.find(item)) != std::string::npos;) {
        const size_t end = text.find('\xFF', at + item.size());
        const std::string letters = text.substr(at + item.size(), end - at - item.size());
        if (end == std::string::npos || letters.empty() || letters.size() > 7 ||
            letters.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            return false;
        text.erase(at, end + 1 - at);
        ++*count;
    }
    return true;
}

std::string Item(const std::string& name, const std::string& value) {
    return "\xFE" + name + "\xFF\xFE" + value + "\xFF";
}

class RuleFileTest : public LibraryTest {
protected:
    RuleFileTest() {
        auto owned = std::make_unique<Chooser>();
        chooser = owned.get();
        files = std::make_unique<RuleFiles>(std::move(owned),
                                            [this](const std::string& text, int kind) {
                                                added.push_back({text, kind});
                                                return true;
                                            });
    }
    // The head shows a rule whose core is stored and whose settings use one more text.
    std::string ShowRuleWithSubRules() {
        serialize_utf8 root;
        EXPECT_TRUE(root.load(MakeRuleText(RULE_INTEGER, L"Sums", "core settings")));
        RHData head;
        EXPECT_TRUE(SplitRuleText(root.generate(false), head));  // stores the core
        head.Generate(root.find_child("RH"));
        const std::string text = root.generate(false);
        subText = "the text of a range the rule uses";
        head_.extraKeys = {map.SaveMapData(subText)};
        head_.SetText(text);
        coreKey = head.COREMD6;
        return text;
    }
    // Runs the event loop until the condition holds (false after a generous limit).
    static bool Pump(const std::function<bool()>& done) { return PumpEvents(done); }
    // The import command on the chosen file, to its end; false when none started.
    bool Import(const std::filesystem::path& file) {
        chooser->openPath = file.string();
        if (!files->ImportCommand())
            return false;
        EXPECT_TRUE(Pump([&] { return !files->Importing(); }));
        return true;
    }
    std::filesystem::path File(const std::string& name) const { return temp.path() / name; }
    std::string ReadFile(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const std::filesystem::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    FakeRule head_{RULE_INTEGER, ""};
    Chooser* chooser;
    std::unique_ptr<RuleFiles> files;
    std::vector<std::pair<std::string, int>> added;
    std::string subText, coreKey;
};

TEST_F(RuleFileTest, ASmallRuleFileHoldsTheEncipheredExportTreeOnly) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "1");  // no stored core
    head_.SetText(rule);
    chooser->savePath = File("small.rule").string();
    ASSERT_TRUE(files->ExportCommand(head_));
    EXPECT_EQ(chooser->proposals, std::vector<std::wstring>{L"Sums"});

    const std::string bytes = ReadFile(File("small.rule"));
    ASSERT_EQ(bytes.size() % 8, 0u);
    std::string plain = bytes;
    Blowfish key;
    key.SetKey(kRuleFileKey);
    auto* data = reinterpret_cast<unsigned char*>(plain.data());
    key.Decrypt(static_cast<int>(plain.size()), data, data);
    // Zeros fill the text up to a multiple of 8 bytes; a text of that length has none.
    const size_t end = std::min(plain.find('\0'), plain.size());
    EXPECT_EQ(plain.find_first_not_of('\0', end), std::string::npos);
    EXPECT_LT(plain.size() - end, 8u);
    std::string text = plain.substr(0, end);
    int noise = 0;
    ASSERT_TRUE(StripNoise(text, &noise));
    EXPECT_EQ(noise, 2);
    EXPECT_EQ(text, "\xFE" + Item("ExportRule", "") + "\xFE" + Item("MainRule", "") +
                        Item("data", OwnBase64Encode(rule)) + "\xFF\xFF");
    ASSERT_EQ(bus.notices.size(), 1u);
    EXPECT_NE(bus.notices[0].find(L"Sums"), std::wstring::npos);
}

TEST_F(RuleFileTest, ExportThenImportRestoresTheSubRulesUnderTheirKeys) {
    const std::string rule = ShowRuleWithSubRules();
    chooser->savePath = File("sums").string();  // ".rule" is added
    ASSERT_TRUE(files->ExportCommand(head_));
    ASSERT_TRUE(std::filesystem::exists(File("sums.rule")));

    // Another installation: an empty map store.
    FakeMapStore other{RecordingTivolk::DigestOf};
    g_pDbMap.store(&other);
    plat::MessageBoxRecorder boxes;
    ASSERT_TRUE(Import(File("sums.rule")));
    EXPECT_TRUE(boxes.Entries().empty());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], (std::pair<std::string, int>{rule, 1}));
    const auto entries = other.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at(coreKey).text, map.Entries().at(coreKey).text);
    EXPECT_EQ(entries.at(head_.extraKeys[0]).text, subText);
    g_pDbMap.store(&map);

    // The file name: ".rule" kept, any other ending (".RULE" too) gets it.
    struct Case {
        std::string chosen, written;
    };
    for (const Case& c : {Case{"a.rule", "a.rule"}, Case{"b.RULE", "b.RULE.rule"},
                          Case{"c.rules", "c.rules.rule"}}) {
        chooser->savePath = File(c.chosen).string();
        ASSERT_TRUE(files->ExportCommand(head_));
        EXPECT_TRUE(std::filesystem::exists(File(c.written))) << c.chosen;
    }
    chooser->savePath.clear();  // cancelled
    EXPECT_FALSE(files->ExportCommand(head_));
}

// An export that cannot be written says which file and why, sends no notice and leaves what
// was there; a path that names a folder writes nothing into it; a name that gets ".rule" here
// replaces a file of that name only when the user says so (the file dialog asked about the
// name chosen).
TEST_F(RuleFileTest, AFailedExportIsToldAndATakenNameIsAskedAbout) {
    head_.SetText(MakeRuleText(RULE_INTEGER, L"Sums", "1"));
    WriteFile(File("file"), "x");
    std::filesystem::create_directory(File("folder.rule"));
    std::filesystem::create_directory(File("sub"));
    // The file once, and why in the user's words.
    const std::wstring folder = L"这是一个文件夹，不是文件。";
    struct Case {
        std::string chosen, shown;
        std::wstring why;
    };
    const Case cases[] = {
        {File("file/sums").string(), File("file/sums.rule").string(),
         WriteFailureReason(plat::WriteFailure::kOther) + L"。"},
        {File("folder.rule").string(), File("folder.rule").string(), folder},
        {File("sub").string() + "/", File("sub").string() + "/", folder},
    };
    for (const Case& c : cases) {
        plat::MessageBoxRecorder boxes;
        chooser->savePath = c.chosen;
        EXPECT_FALSE(files->ExportCommand(head_)) << c.chosen;
        ASSERT_EQ(boxes.Entries().size(), 1u) << c.chosen;
        EXPECT_EQ(boxes.Entries()[0].text, L"无法写入文件：" + Utf8ToWide(c.shown) + L"\n" + c.why);
        EXPECT_EQ(boxes.Entries()[0].caption, L"导出规则");
    }
    EXPECT_TRUE(bus.notices.empty());
    EXPECT_TRUE(std::filesystem::is_empty(File("folder.rule")));
    EXPECT_TRUE(std::filesystem::is_empty(File("sub")));

    WriteFile(File("kept.rule"), "the user's file");
    chooser->savePath = File("kept").string();
    {
        plat::MessageBoxRecorder boxes(plat::IDNO);
        EXPECT_FALSE(files->ExportCommand(head_));
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text,
                  L"文件已存在：" + File("kept.rule").wstring() + L"\n是否确认覆盖？");
        EXPECT_EQ(ReadFile(File("kept.rule")), "the user's file");
    }
    {
        plat::MessageBoxRecorder boxes(plat::IDYES);
        EXPECT_TRUE(files->ExportCommand(head_));
        EXPECT_EQ(boxes.Entries().size(), 1u);
        EXPECT_NE(ReadFile(File("kept.rule")), "the user's file");
    }
    // The name chosen as it is: the file dialog has asked.
    {
        plat::MessageBoxRecorder boxes;
        chooser->savePath = File("kept.rule").string();
        EXPECT_TRUE(files->ExportCommand(head_));
        EXPECT_TRUE(boxes.Entries().empty());
    }
    EXPECT_EQ(bus.notices.size(), 2u);
}

TEST_F(RuleFileTest, ADamagedFileIsRefusedWithItsMessageAndChangesNothing) {
    serialize_utf8 wrongRoot("Other");
    wrongRoot.add_child("MainRule")->set_attr("data", OwnBase64Encode(MakeRuleText(1, L"S", "x")));
    serialize_utf8 noMain("ExportRule");
    noMain.add_child("SubRule_0")->set_attr("data", OwnBase64Encode("a sub-rule text"));
    const std::string cases[] = {
        "",
        "not whole blocks",
        std::string(16, '\x5A'),
        EncryptRuleText(wrongRoot.generate(true)),
        EncryptRuleText(noMain.generate(true)),
    };
    const auto before = map.Entries();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WriteFile(File("bad.rule"), cases[i]);
        plat::MessageBoxRecorder boxes;
        EXPECT_TRUE(Import(File("bad.rule")));
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text,
                  L"无法读取规则文件，文件已损坏：" + File("bad.rule").wstring());
        EXPECT_EQ(boxes.Entries()[0].caption, L"导入规则");
    }
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(map.Entries().size(), before.size());

    // A file that cannot be opened, and a folder.
    plat::MessageBoxRecorder boxes;
    EXPECT_TRUE(Import(File("missing.rule")));
    EXPECT_TRUE(Import(temp.path()));
    ASSERT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(boxes.Entries()[0].text.rfind(L"无法打开文件：", 0), 0u);
}

// A part past a bound is refused with the bound it passed, naming the part (a sub-rule of 1 MB
// and 1 byte was told as one that could not be read); one that does not decode cannot be read.
// The box names the file once.
TEST_F(RuleFileTest, AFailedPartIsNamedAndNothingOfTheRuleIsStored) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    serialize_utf8 tree("ExportRule");
    tree.add_child("MainRule")->set_attr("data", OwnBase64Encode(rule));
    tree.add_child("SubRule_0")->set_attr("data", OwnBase64Encode("a sub-rule text"));
    serialize_utf8* second = tree.add_child("SubRule_1");
    struct Case {
        const char* what;
        std::optional<std::string> coded;  // SubRule_1's "data"; none: no "data" at all
        std::wstring failure;
    };
    const Case cases[] = {
        {"7 bytes", OwnBase64Encode("7 bytes"), L"子规则 SubRule_1 小于 8 字节"},
        {"empty", OwnBase64Encode(""), L"子规则 SubRule_1 小于 8 字节"},
        {"1 MB and 1 byte", OwnBase64Encode(std::string(rule_export::kMaxSubRule + 1, 'x')),
         L"子规则 SubRule_1 大于 1 MB"},
        {"not the system's base64", std::string("not base64!"), L"子规则 SubRule_1 无法读取"},
        {"no data", std::nullopt, L"子规则 SubRule_1 无法读取"},
    };
    const size_t before = map.Entries().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        second->remove_attr("data");
        if (c.coded)
            second->set_attr("data", *c.coded);
        WriteFile(File("part.rule"), EncryptRuleText(tree.generate(true)));
        plat::MessageBoxRecorder boxes;
        EXPECT_TRUE(Import(File("part.rule")));
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text,
                  L"导入失败：" + c.failure + L"。\n" + File("part.rule").wstring());
        EXPECT_EQ(map.Entries().size(), before);  // SubRule_0 was not stored either
    }
    second->set_attr("data", OwnBase64Encode("short"));
    // A main rule whose head does not load, one larger than a head and a core of the largest
    // size, one whose core (stored as a sub-rule is) is larger than 1 MB, and ones whose names
    // make no folder path: too many groups, too long a folder name, a bracket in a group.
    // Nothing is stored.
    std::string main;
    std::wstring failure;
    const std::pair<std::string, std::wstring> mainRules[] = {
        {OwnBase64Encode("no rule"), L"主规则 (MainRule) 无法读取"},
        {OwnBase64Encode(std::string(rule_export::kMaxCodedMainRule / 4 * 3 + 1, 'x')),
         L"主规则 (MainRule) 大于 2 MB"},
        {OwnBase64Encode(
             MakeRuleText(RULE_INTEGER, L"Sums", std::string(rule_export::kMaxSubRule, 'x'))),
         L"主规则 (MainRule) 的设置大于 1 MB"},
    };
    for (const auto& [coded, said] : mainRules) {
        tree.find_child("MainRule")->set_attr("data", coded);
        EXPECT_FALSE(RuleFiles::ImportExport(tree.generate(true), &main, &failure));
        EXPECT_EQ(failure, said);
        EXPECT_EQ(map.Entries().size(), before);
    }
    std::wstring deep;
    for (int i = 0; i < 17; ++i)
        deep += L"[a]";
    for (const std::wstring& name :
         {deep + L"Sums", L"[" + std::wstring(256, L'x') + L"]Sums", std::wstring(L"[a[b]Sums")}) {
        tree.find_child("MainRule")
            ->set_attr("data", OwnBase64Encode(MakeRuleText(RULE_INTEGER, name, "x")));
        EXPECT_FALSE(RuleFiles::ImportExport(tree.generate(true), &main, &failure));
        EXPECT_EQ(failure, L"主规则 (MainRule) 名称中的文件夹无法建立");
        EXPECT_EQ(map.Entries().size(), before);
    }
    EXPECT_TRUE(added.empty());

    // The bounds themselves import.
    tree.find_child("MainRule")->set_attr("data", OwnBase64Encode(rule));
    for (const std::string& text :
         {std::string("8 bytes."), std::string(rule_export::kMaxSubRule, 'y')}) {
        second->set_attr("data", OwnBase64Encode(text));
        EXPECT_TRUE(RuleFiles::ImportExport(tree.generate(true), &main, &failure)) << failure;
        EXPECT_TRUE(map.Has(RecordingTivolk::DigestOf(text)));
    }
}

// Past the bounds a file is refused with what it holds too much of, nothing is stored, and
// the refusal comes before the parts are decoded: no part is counted in the import's
// progress, and the refusal of 100,000 sub-rules of 8 bytes each allocates fewer blocks than
// the file has sub-rules (where the sanitizers can count them). A file within the bounds
// imports.
TEST_F(RuleFileTest, FilesBeyondTheBoundsAreRefusedBeforeTheirPartsAreDecoded) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    const size_t kParts = 100000;
    const std::string tooMany =
        rule_export::Make(rule, std::vector<std::string>(kParts, "8 bytes."));
    const std::string oneTooLong = rule_export::Make(
        rule, {"a sub-rule text", std::string(rule_export::kMaxSubRule + 3, 'x')});
    WriteFile(File("many.rule"), EncryptRuleText(tooMany));
    WriteFile(File("long.rule"), EncryptRuleText(oneTooLong));
    {
        std::ofstream(File("large.rule"), std::ios::binary).put('x');
        std::filesystem::resize_file(File("large.rule"), rule_export::kMaxFileBytes + 8);
    }
    struct Case {
        const char* file;
        std::wstring failure;
    };
    const Case cases[] = {
        {"many.rule", L"子规则多于 3000 个，超出一个规则所能包含的数量"},
        {"long.rule", L"子规则 SubRule_1 大于 1 MB"},
        {"large.rule", L"规则文件大于 64 MB，超出一个规则所能包含的内容"},
    };
    const auto before = map.Entries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int decoded = 0;
        RuleFiles::ImportWatch watch;
        watch.progress = [&](int perMille) { decoded += perMille > 100; };
        AllocationWatch allocations;
        const RuleFiles::Imported result = RuleFiles::ImportFile(File(c.file).string(), watch);
        const size_t blocks = allocations.Blocks();
        EXPECT_EQ(result.outcome, RuleFiles::Imported::Outcome::kRefused);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(decoded, 0);
        if (c.file == std::string("many.rule") && AllocationWatch::Available()) {
            EXPECT_LT(blocks, kParts);
        }

        plat::MessageBoxRecorder boxes;
        EXPECT_TRUE(Import(File(c.file)));
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text,
                  L"导入失败：" + c.failure + L"。\n" + File(c.file).wstring());
    }
    EXPECT_EQ(map.Entries().size(), before.size());
    EXPECT_TRUE(added.empty());

    // The bounds themselves import.
    std::vector<std::string> most;
    for (size_t i = 0; i < rule_export::kMaxSubRules; ++i)
        most.push_back("sub-rule number " + std::to_string(i));
    most.back() = std::string(rule_export::kMaxSubRule, 'y');
    WriteFile(File("most.rule"), EncryptRuleText(rule_export::Make(rule, most)));
    plat::MessageBoxRecorder boxes;
    ASSERT_TRUE(Import(File("most.rule")));
    EXPECT_TRUE(boxes.Entries().empty());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(map.Entries().size(), before.size() + rule_export::kMaxSubRules + 1);
}

// A write that the store refuses, here the last sub-rule's, keeps nothing of the import: the
// user learns what was not kept and why, and the rule goes nowhere.
TEST_F(RuleFileTest, AWriteTheStoreRefusesKeepsNothingOfTheImport) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    const std::vector<std::string> subs = {"the first sub-rule", "the second sub-rule",
                                           "the last sub-rule"};
    WriteFile(File("three.rule"), EncryptRuleText(rule_export::Make(rule, subs)));
    map.refusesWrite = [&](const std::string& text) { return text == subs.back(); };
    const auto before = map.Entries();
    plat::MessageBoxRecorder boxes;
    ASSERT_TRUE(Import(File("three.rule")));
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"导入失败：规则 Sums 及其 3 个子规则都没有保存，" +
                                           WriteFailureText(plat::WriteFailure::kRefused) +
                                           L"。\n" + File("three.rule").wstring());
    EXPECT_EQ(map.Entries().size(), before.size());
    EXPECT_TRUE(added.empty());
}

// The import runs beside the window: its store is reached on another thread while the
// window's thread goes on handling events, a second import meanwhile is told to wait, and the
// result is shown once the store has answered. A stop while it stores (the program's close)
// keeps nothing of it and shows nothing.
TEST_F(RuleFileTest, TheImportRunsBesideTheWindowAndAStopKeepsNothing) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    WriteFile(File("beside.rule"),
              EncryptRuleText(rule_export::Make(rule, {"one sub-rule", "another sub-rule"})));
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<bool> inStore{false}, eventSeen{false}, release{false};
    std::thread::id storeThread;
    map.onBatch = [&](const iMapStore::GoOn& goOn) {
        storeThread = std::this_thread::get_id();
        inStore = true;
        if (storeThread == window)
            return;  // the window's own thread: nothing to wait for
        // Until the window's thread has handled an event posted once the store was reached,
        // and the test lets the store go on (or the import is stopped).
        EXPECT_TRUE(WaitFor([&] { return eventSeen.load(); }));
        EXPECT_TRUE(WaitFor([&] { return release.load() || !goOn(0, 1); }));
    };
    const auto before = map.Entries();
    plat::MessageBoxRecorder boxes;
    chooser->openPath = File("beside.rule").string();
    ASSERT_TRUE(files->ImportCommand());
    ASSERT_TRUE(Pump([&] { return inStore.load(); }));
    EXPECT_NE(storeThread, window);
    QTimer::singleShot(0, [&] { eventSeen = true; });
    ASSERT_TRUE(Pump([&] { return eventSeen.load(); }));
    EXPECT_TRUE(files->Importing());
    EXPECT_GE(files->ImportProgress(), 0);
    EXPECT_FALSE(files->ImportCommand());
    ASSERT_EQ(boxes.Entries().size(), 1u);
    EXPECT_EQ(boxes.Entries()[0].text, L"正在导入规则，请等导入结束后再导入。");
    EXPECT_TRUE(added.empty()) << "nothing is shown before the store has answered";
    release = true;
    ASSERT_TRUE(Pump([&] { return !files->Importing(); }));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].first, rule);
    EXPECT_EQ(files->ImportProgress(), -1);

    // Stopped while it stores: nothing kept, nothing shown; later commands start nothing.
    map.ResetCounts();
    map.Purge();
    release = false;
    inStore = false;
    ASSERT_TRUE(files->ImportCommand());
    ASSERT_TRUE(Pump([&] { return inStore.load(); }));
    EXPECT_TRUE(files->StopImport());
    EXPECT_FALSE(files->Importing());
    EXPECT_EQ(map.Entries().size(), before.size());
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(boxes.Entries().size(), 1u);
    QCoreApplication::processEvents();
    EXPECT_EQ(added.size(), 1u);
}

TEST_F(RuleFileTest, TheImporterTakesExportsAndReceivedRuleNodes) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    std::string main;
    // A rule text ("RULE" with "RH" and "CORE"): the rule itself, with its core stored (as the
    // rule tree stores it).
    const size_t before = map.Entries().size();
    ASSERT_TRUE(files->ImportRuleExport(rule, &main));
    EXPECT_EQ(main, rule);
    EXPECT_EQ(map.Entries().size(), before + 1);
    EXPECT_TRUE(map.Has(RecordingTivolk::DigestOf(RuleCoreText(rule))));

    // "RULE" holding an export; sub-rules after a gap are ignored.
    serialize_utf8 received("RULE");
    serialize_utf8* exported = received.add_child("ExportRule");
    exported->add_child("MainRule")->set_attr("data", OwnBase64Encode(rule));
    exported->add_child("SubRule_0")->set_attr("data", OwnBase64Encode("first sub-rule"));
    exported->add_child("SubRule_2")->set_attr("data", OwnBase64Encode("after a gap"));
    main.clear();
    ASSERT_TRUE(files->ImportRuleExport(received.generate(true), &main));
    EXPECT_EQ(main, rule);
    EXPECT_TRUE(map.Has(RecordingTivolk::DigestOf("first sub-rule")));
    EXPECT_FALSE(map.Has(RecordingTivolk::DigestOf("after a gap")));

    // A "RULE" without a readable head, and other roots.
    EXPECT_FALSE(files->ImportRuleExport(MakeRuleText(RULE_INTEGER, L"", "x"), &main));
    EXPECT_FALSE(files->ImportRuleExport(serialize_utf8("Other").generate(true), &main));
    EXPECT_FALSE(files->ImportRuleExport("", &main));
}

}  // namespace
