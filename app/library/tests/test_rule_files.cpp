// Rule files: the bytes of a small rule's file, export then import restoring the sub-rules
// under their keys, damaged files refused with their message, a failed part named, and the
// received forms that the importer takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/library/RuleFiles.h"
#include "app/library/tests/LibraryTest.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleText.h"
#include "platform/base/Utf8Codec.h"

namespace {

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
    chooser->openPath = File("sums.rule").string();
    ASSERT_TRUE(files->ImportCommand());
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
    struct Case {
        std::string chosen, shown;
        int error;
    };
    const Case cases[] = {
        {File("file/sums").string(), File("file/sums.rule").string(), ENOTDIR},
        {File("folder.rule").string(), File("folder.rule").string(), EISDIR},
        {File("sub").string() + "/", File("sub").string() + "/", EISDIR},
    };
    for (const Case& c : cases) {
        plat::MessageBoxRecorder boxes;
        chooser->savePath = c.chosen;
        EXPECT_FALSE(files->ExportCommand(head_)) << c.chosen;
        ASSERT_EQ(boxes.Entries().size(), 1u) << c.chosen;
        EXPECT_EQ(boxes.Entries()[0].text, L"无法写入文件：" + Utf8ToWide(c.shown) + L"\n" +
                                               Utf8ToWide(std::strerror(c.error)));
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
        chooser->openPath = File("bad.rule").string();
        plat::MessageBoxRecorder boxes;
        EXPECT_FALSE(files->ImportCommand());
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text,
                  L"无法读取规则文件，文件已损坏：" + File("bad.rule").wstring());
        EXPECT_EQ(boxes.Entries()[0].caption, L"导入规则");
    }
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(map.Entries().size(), before.size());

    // A file that cannot be opened, and a folder.
    plat::MessageBoxRecorder boxes;
    chooser->openPath = File("missing.rule").string();
    EXPECT_FALSE(files->ImportCommand());
    chooser->openPath = temp.path().string();
    EXPECT_FALSE(files->ImportCommand());
    ASSERT_EQ(boxes.Entries().size(), 2u);
    EXPECT_EQ(boxes.Entries()[0].text.rfind(L"无法打开文件：", 0), 0u);
}

TEST_F(RuleFileTest, AFailedPartIsNamedAndNothingOfTheRuleIsStored) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    serialize_utf8 tree("ExportRule");
    tree.add_child("MainRule")->set_attr("data", OwnBase64Encode(rule));
    tree.add_child("SubRule_0")->set_attr("data", OwnBase64Encode("a sub-rule text"));
    tree.add_child("SubRule_1")->set_attr("data", OwnBase64Encode("short"));
    WriteFile(File("part.rule"), EncryptRuleText(tree.generate(true)));
    chooser->openPath = File("part.rule").string();
    const size_t before = map.Entries().size();
    {
        plat::MessageBoxRecorder boxes;
        EXPECT_FALSE(files->ImportCommand());
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text.rfind(L"导入失败：子规则 SubRule_1 无法读取。", 0), 0u);
        EXPECT_EQ(map.Entries().size(), before);  // SubRule_0 was not stored either
    }
    // The store refuses a part.
    tree.remove_children("SubRule_1");
    WriteFile(File("part.rule"), EncryptRuleText(tree.generate(true)));
    map.refuseSaves = true;
    {
        plat::MessageBoxRecorder boxes;
        EXPECT_FALSE(files->ImportCommand());
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text.rfind(L"导入失败：子规则 SubRule_0 无法保存。", 0), 0u);
    }
    map.refuseSaves = false;
    // A main rule whose head does not load, and ones whose names make no folder path: too
    // many groups, too long a folder name, a bracket in a group. Nothing is stored.
    std::string main;
    std::wstring failure;
    tree.find_child("MainRule")->set_attr("data", OwnBase64Encode("no rule"));
    EXPECT_FALSE(RuleFiles::ImportExport(tree.generate(true), &main, &failure));
    EXPECT_EQ(failure, L"主规则 (MainRule) 无法读取");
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
}

TEST_F(RuleFileTest, TheImporterTakesExportsAndReceivedRuleNodes) {
    const std::string rule = MakeRuleText(RULE_INTEGER, L"Sums", "x");
    std::string main;
    // A rule text ("RULE" with "RH" and "CORE"): the rule itself, nothing else stored.
    const size_t before = map.Entries().size();
    ASSERT_TRUE(files->ImportRuleExport(rule, &main));
    EXPECT_EQ(main, rule);
    EXPECT_EQ(map.Entries().size(), before);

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
