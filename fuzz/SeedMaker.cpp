// Writes seed inputs for every fuzz target but the page library's (PageSeedMaker.cpp) with
// the project's own writers:
//   fuzz_seeds <folder>    makes <folder>/<target>/ with a few inputs each
// Exits non-zero when a writer fails or what it needs does not load (the service library);
// a seed that could not be made is not written, not even in part.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/library/ValueCipher.h"
#include "app/shell/ServiceMessages.h"
#include "app/shell/ShellRegistry.h"
#include "app/shell/ToolbarPlacement.h"
#include "app/shell/UserToolbarSet.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "fuzz/DataDbRecords.h"
#include "fuzz/Input.h"
#include "fuzz/RuleSeeds.h"
#include "fuzz/Scratch.h"
#include "platform/crindle/CIconCtreeCtrl.h"
#include "platform/crindle/JiaoCaiData.h"
#include "rulecommon/plugin/gCmd.h"
#include "rules/kaldur/core/ZZSCore.h"
#include "services/tivolk/TivolkProxy.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

bool g_failed = false;

bool Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: %s failed\n", what);
        g_failed = true;
    }
    return ok;
}

// Every seed holds bytes: an empty one is a writer's result that did not come.
void Seed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "fuzz_seeds: %s/%s: nothing to write\n", folder.filename().c_str(),
                     name.c_str());
        g_failed = true;
        return;
    }
    fs::create_directories(folder);
    fuzz::WriteFile(folder / name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Seed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    Seed(folder, name, std::string(bytes.begin(), bytes.end()));
}

// The file's bytes; "" (and the writer failed) when it cannot be read whole.
std::string ReadFile(const fs::path& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        std::perror(("fuzz_seeds: " + path.string()).c_str());
        g_failed = true;
        return bytes;
    }
    char piece[4096];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        bytes.append(piece, got);
    const bool whole = !std::ferror(file);
    std::fclose(file);
    if (!Check(whole, path.c_str()))
        bytes.clear();
    return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A rule head as the rule head writes it.
RHData SampleHead() {
    RHData head;
    head.wanted = 20;
    head.RULE_ID = 1042;
    head.RULE_NAME = L"[2][a]\u52A0\u6CD5";  // 加法
    head.COREMD6 = "0123456789ABCDEF0123456789ABCDEF";
    head.V = false;
    head.TT.TX = 2;
    head.TT.TXE = 1;
    head.TT.ES = L"X";
    head.TT.DL.m_level.m_FengMu = 5;
    head.TT.DL.SetLevel(2);
    return head;
}

// A rule text: "RULE" with the head and a core.
std::string SampleRuleText() {
    serialize_utf8 rule("RULE");
    SampleHead().Generate(rule.add_child("RH"));
    serialize_utf8* core = rule.add_child("CORE");
    core->set_attr("CORE", "1042");
    core->set_attr_int("A", 12);
    core->add_child("ROW")->set_attr_w("T", L"3 + 4 = \u25A1");
    return rule.generate(true);
}

// A small folder tree in the scratch folder: two files, one of them in a sub-folder.
fs::path SampleTree() {
    const fs::path tree = fuzz::FreshFolder("tree");
    Write(tree / "sums.txt", "3 + 4 = 7\n8 - 5 = 3\n");
    static const char kRow[] = "\x01\x02\x03\xFE\xFF\x00 seven";
    Write(tree / "rows" / "r.bin", std::string(kRow, sizeof kRow - 1));
    return tree;
}

// An integer rule's text as its dialog writes it: a × row and a ＋ row, two steps.
std::string IntegerRuleText(int op) {
    ZZSCore core;
    core.m_RHData.RULE_ID = ZZSCore::kCoreType;
    core.m_RHData.wanted = 10;
    core.m_RHData.limit = 20;
    for (int which : {op, static_cast<int>(gCmd::kAdd)}) {
        ZZSCoreRow row;
        row.m_nOpe = which;
        row.DL = row.ML = ZSRange(2, 9);
        row.DR = row.MR = ZSRange(1, 9);
        row.MV = ZSRange(0, 100);
        row.DL_A = row.ML_A = row.DR_A = row.MR_A = row.MV_A = false;
        row.m_nCount = 1;
        core.m_vecRows.push_back(row);
    }
    core.m_nStep = 2;
    core.m_DisResult = ZSRange(0, 100);
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

// A message of the service: "HEAD" with "FRAME_HEAD" saying "SVR_TAG" "YES", the type and
// the pairs.
std::string ServiceMessage(int type, const std::vector<std::pair<std::string, std::string>>& pairs,
                           const std::string& rule = "") {
    serialize_utf8 root("HEAD");
    serialize_utf8* head = root.add_child("FRAME_HEAD");
    head->set_attr("SVR_TAG", "YES");
    head->set_attr("SRVCOMMTYPE", std::to_string(type));
    for (const auto& [name, value] : pairs)
        head->set_attr(name, value);
    if (!rule.empty()) {
        serialize_utf8 node;
        if (!Check(node.load(rule), "a rule in a service message"))
            return "";
        root.add_child_copy(&node);
    }
    return root.generate(true);
}

// A rule export tree as the exporter writes it: the main rule and its sub-rules.
std::string ExportText(const std::string& mainRule, const std::vector<std::string>& subs) {
    serialize_utf8 root("ExportRule");
    root.add_child("MainRule")->set_attr("data", OwnBase64Encode(mainRule));
    for (size_t i = 0; i < subs.size(); ++i)
        root.add_child("SubRule_" + std::to_string(i))->set_attr("data", OwnBase64Encode(subs[i]));
    return root.generate(true);
}

// A settings tree "ALLLOCALDATA" as the settings service writes it.
std::string SettingsTree() {
    serialize_utf8 root("ALLLOCALDATA");
    root.set_attr("K", "7");
    serialize_utf8* app = root.add_child("APP");
    app->set_attr("VERSION", "1.0.0.1");
    serialize_utf8* page = root.add_child("PageSettingsData")->add_child("Head");
    page->set_attr("Title", "\xE5\x8F\xA3\xE7\xAE\x97");  // 口算
    return root.generate(true);
}

void OwnReaderSeeds(const fs::path& out, const std::string& ruleText) {
    const std::string intRule = IntegerRuleText(gCmd::kMul);

    // frames: the key message, then messages of the service, framed; a heartbeat; a stream
    // cut into small pieces.
    {
        const std::string messages[] = {
            "connection key 42",
            ServiceMessage(ServiceMessages::kNotice, {{"NOTICE_TITLE", "T"}, {"NOTICE_TEXT", "x"}}),
            ServiceMessage(ServiceMessages::kUrl, {{"URL", "https://example.org/a"}}),
            ServiceMessage(ServiceMessages::kSharedRule, {}, intRule),
            ServiceMessage(ServiceMessages::kGeneration, {{"SEQUENCE", "12"}}, intRule),
            std::string("I'MHTBT", 7),
        };
        // A message that could not be made has said so; the seeds are not written without it.
        const bool made = std::none_of(std::begin(messages), std::end(messages),
                                       [](const std::string& m) { return m.empty(); });
        for (int cut : {0, 7, 255}) {
            if (!made)
                break;
            std::string input(1, static_cast<char>(cut));
            for (const std::string& message : messages)
                input += std::string(1, '\0') + fuzz::LongPiece(message);
            Seed(out / "frames", "service-" + std::to_string(cut) + ".bin", input);
        }
    }

    // rule_file: an export of the integer rule with a sub-rule, as text and as a file.
    const std::string exported = ExportText(intRule, {ruleText});
    Seed(out / "rule_file", "export.txt", "\x01" + exported);
    Seed(out / "rule_file", "export.rule", "\x00" + EncryptRuleText(exported));
    Seed(out / "rule_file", "main-only.txt", "\x01" + ExportText(intRule, {}));

    // integer_rule: the rule with × and with ÷.
    Seed(out / "integer_rule", "mul.txt", intRule);
    Seed(out / "integer_rule", "div.txt", IntegerRuleText(gCmd::kDiv));

    // data_db: a settings tree, a stored rule and a problem set, each stored right.
    Seed(out / "data_db", "stores.bin",
         fuzz::DbRecord(0, 3, "ALLLOCALDATA", SettingsTree()) + fuzz::DbRecord(1, 3, "", intRule) +
             fuzz::DbRecord(2, 5, "\xE5\x8A\xA0\xE6\xB3\x95", ruleText));  // 加法
    Seed(out / "data_db", "damaged.bin",
         fuzz::DbRecord(0, 1, "ALLLOCALDATA", SettingsTree()) + fuzz::DbRecord(1, 2, "", intRule));
    // data_db: every schema object that is not the program's, then a row the program writes.
    {
        std::string foreign;
        for (size_t i = 0; i < std::size(fuzz::kForeignObjects); ++i)
            foreign += fuzz::DbRecord(3, static_cast<int>(i), "", "");
        Seed(out / "data_db", "foreign.bin",
             foreign + fuzz::DbRecord(0, 3, "ALLLOCALDATA", SettingsTree()));
    }

    // rule_tree: a textbook tree with a folder and rules, and the textbook list.
    {
        CIconCtreeCtrl tree;
        bool made = Check(tree._LoadTree("", 3, "BOOK", L"\u8BFE\u672C"), "an empty textbook tree");
        QTreeWidgetItem* book = tree.RootItem() ? tree.RootItem()->child(0) : nullptr;
        QTreeWidgetItem* folder =
            tree.AddFolder(L"\u52A0\u6CD5", CIconCtreeCtrl::kFolderUser, book);
        made = Check(book && folder, "a folder of the textbook") && made;
        made = Check(tree.AddDataItem(L"\u4E00", "KEY1", true, folder, {"SUB1", "SUB2"}) != nullptr,
                     "a rule item") &&
               made;
        made =
            Check(tree.AddDataItem(L"two", "KEY2", false, book) != nullptr, "a rule item") && made;
        if (made)
            Seed(out / "rule_tree", "tree.txt",
                 std::string(1, 3 << 1) + tree._GenerateTree("BOOK"));
        std::vector<JiaoCaiData> list(2);
        list[0].m_name = L"\u4E00\u5E74\u7EA7";
        list[0].m_key = "00000000000000000000";
        list[0].m_type = SHOW_JiaoCaiType;
        list[1].m_name = L"book two";
        list[1].m_key = "BOOK";
        list[1].m_type = 3;
        Seed(out / "rule_tree", "list.txt", "\x01" + JiaoCaiData::SaveStr(list));
    }

    // toolbar_placement: a line of two toolbars on the top, one of them floating, and one
    // toolbar on the left.
    {
        ToolbarPlacement placement;
        ToolbarPlacement::Toolbar floating;
        floating.name = u"UserToolbar-1";
        floating.SetFloatingRect({100, 120, 400, 160});
        ToolbarPlacement::Toolbar docked;
        docked.name = u"UserToolbar-0";
        placement.lines.push_back({2, {docked, floating}});
        docked.name = u"UserToolbar-2";
        docked.flags = 3;
        placement.lines.push_back({0, {docked}});
        Seed(out / "toolbar_placement", "three.state", placement.Write());
    }

    // settings_file: the settings file as the program writes it (its folder, two user toolbars
    // and their placement).
    {
        const fs::path config = fuzz::FreshFolder("config");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        bool made = Check(ShellRegistry::Write(ShellRegistry::kPath, "/opt/varnel/bin/"),
                          "the settings file");
        UserToolbarSet set({32771, 57664});
        set.Add(L"\u5E38\u7528");  // 常用
        set.Add(L"two = [x]");
        set.Insert(0, 0, 57664);
        set.Insert(1, 0, 32771);
        made = Check(set.Save(), "the user toolbars") && made;
        ToolbarPlacement placement;
        ToolbarPlacement::Toolbar toolbar;
        toolbar.name = u"UserToolbar-0";
        placement.lines.push_back({2, {toolbar}});
        made = Check(UserToolbarSet::SavePlacement(placement.Write(), {0, 0, 1920, 1080}),
                     "the toolbars' placement") &&
               made;
        if (made)
            Seed(out / "settings_file", "program.ini", ReadFile(ShellRegistry::FileName()));
        unsetenv("XDG_CONFIG_HOME");
    }

    // settings_tree: a path, a value and the stored tree.
    Seed(out / "settings_tree", "version.bin",
         fuzz::ShortPiece("APP\\VERSION") + fuzz::ShortPiece("2.0") + SettingsTree());
    Seed(out / "settings_tree", "new-branch.bin",
         fuzz::ShortPiece("A\\B\\C") + fuzz::ShortPiece("1") + SettingsTree());
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);  // the rule tree control's
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    // The writers' text conversion goes through the module's binding to the service library.
    if (!GetTivolkPtr()) {
        std::fprintf(stderr,
                     "fuzz_seeds: cannot load the service library libTivolk.so from the "
                     "program folder (the target Tivolk)\n");
        return 1;
    }
    TivolkProxy proxy;
    const std::string ruleText = SampleRuleText();

    Seed(out / "node_text", "rule.txt", ruleText);
    serialize_utf8 tree("fd");
    tree.set_attr("fn", "root");
    tree.add_child("fd")->add_child("fd")->set_attr("fn", "deep");
    Seed(out / "node_text", "tree.txt", tree.generate(false));

    fuzz::WriteRuleSeeds(out, [](const char* target) { Check(false, target); });

    Seed(out / "own_base64", "short.txt", OwnBase64Encode("7"));
    Seed(out / "own_base64", "text.txt", OwnBase64Encode(ruleText));

    Seed(out / "cipher", "rule-file.bin", EncryptRuleText(ruleText));
    {
        const std::string key = "a key of the caller";
        Blowfish cipher;
        if (Check(cipher.SetKey(key.c_str()), "keying the cipher")) {
            std::string buffer = BlowfishPad(ruleText);
            auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
            cipher.Encrypt(static_cast<int>(buffer.size()), bytes, bytes);
            Seed(out / "cipher", "keyed.bin",
                 std::string(1, static_cast<char>(key.size())) + key + buffer);
        }
    }

    Seed(out / "rule_head", "rule.txt", ruleText);
    serialize_utf8 head("RH");
    SampleHead().Generate(&head);
    Seed(out / "rule_head", "head.txt", head.generate(false));

    const fs::path tree1 = SampleTree();
    const std::string sums = ReadFile(tree1 / "sums.txt");
    {
        Bytes form(sums.size() * 2 + 200);
        size_t len = form.size() - 5;
        if (Check(!sums.empty() &&
                      proxy.LzmaCompressBuf(form.data(), &len,
                                            reinterpret_cast<const unsigned char*>(sums.data()),
                                            sums.size()) == 0,
                  "LZMA buffer")) {
            form.resize(len);
            const size_t units = (sums.size() + fuzz::kRoomUnit - 1) / fuzz::kRoomUnit;
            Bytes input = {static_cast<unsigned char>(units),
                           static_cast<unsigned char>(units >> 8)};
            input.insert(input.end(), form.begin(), form.end());
            Seed(out / "lzma_buffer", "sums.bin", input);
        }
    }

    const fs::path work = fuzz::FreshFolder("seeds");
    if (Check(proxy.LzmaCompressFile((tree1 / "sums.txt").wstring().c_str(),
                                     (work / "sums.lzma").wstring().c_str()) == 0,
              "LZMA file"))
        Seed(out / "lzma_file", "sums.lzma", ReadFile(work / "sums.lzma"));

    if (Check(
            proxy.PackFolder(tree1.wstring().c_str(), (work / "tree.pack").wstring().c_str()) == 0,
            "pack"))
        Seed(out / "pack", "tree.pack", ReadFile(work / "tree.pack"));

    BfStoreHandle* store = proxy.BfStoreCreate();
    std::wstring side = (work / "sums.bf").wstring();
    const bool sideMade =
        Check(store && proxy.BfEncryptFile(store, (tree1 / "sums.txt").wstring().c_str(), &side),
              "side file");
    proxy.BfStoreDestroy(store);
    if (sideMade)
        Seed(out / "side_file", "sums.bf", ReadFile(work / "sums.bf"));

    if (Check(
            proxy.ZipPath(tree1.wstring().c_str(), (work / "tree.zip").wstring().c_str(), nullptr),
            "zip")) {
        Seed(out / "zip", "tree.zip", ReadFile(work / "tree.zip"));
        Seed(out / "zip_password", "tree.zip", ReadFile(work / "tree.zip"));
    }
    if (Check(proxy.ArchivePack(tree1.wstring().c_str(), (work / "archive.zip").wstring().c_str()),
              "archive"))
        Seed(out / "zip", "archive.zip", ReadFile(work / "archive.zip"));
    if (Check(proxy.ZipPath(tree1.wstring().c_str(), (work / "secret.zip").wstring().c_str(),
                            fuzz::kZipPassword),
              "zip with a password"))
        Seed(out / "zip_password", "secret.zip", ReadFile(work / "secret.zip"));

    OwnReaderSeeds(out, ruleText);

    return g_failed ? 1 : 0;
}
