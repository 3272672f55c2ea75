// Writes seed inputs for every fuzz target with the project's own writers:
//   fuzz_seeds <folder>    makes <folder>/<target>/ with a few inputs each
// Exits non-zero when a writer fails.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Blowfish.h"
#include "foundation/OwnBase64.h"
#include "foundation/RHData.h"
#include "foundation/RuleText.h"
#include "foundation/serialize_utf8.h"
#include "fuzz/Scratch.h"
#include "services/tivolk/TivolkProxy.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

bool g_failed = false;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: %s failed\n", what);
        g_failed = true;
    }
}

void Seed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    fuzz::WriteFile(folder / name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Seed(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    Seed(folder, name, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const fs::path& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char piece[4096];
        size_t got = 0;
        while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
            bytes.append(piece, got);
        std::fclose(file);
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    TivolkProxy proxy;
    const std::string ruleText = SampleRuleText();

    Seed(out / "node_text", "rule.txt", ruleText);
    serialize_utf8 tree("fd");
    tree.set_attr("fn", "root");
    tree.add_child("fd")->add_child("fd")->set_attr("fn", "deep");
    Seed(out / "node_text", "tree.txt", tree.generate(false));

    Seed(out / "own_base64", "short.txt", OwnBase64Encode("7"));
    Seed(out / "own_base64", "text.txt", OwnBase64Encode(ruleText));

    Seed(out / "cipher", "rule-file.bin", EncryptRuleText(ruleText));
    {
        const std::string key = "a key of the caller";
        Blowfish cipher;
        Check(cipher.SetKey(key.c_str()), "keying the cipher");
        std::string buffer = BlowfishPad(ruleText);
        auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
        cipher.Encrypt(static_cast<int>(buffer.size()), bytes, bytes);
        Seed(out / "cipher", "keyed.bin",
             std::string(1, static_cast<char>(key.size())) + key + buffer);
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
        Check(proxy.LzmaCompressBuf(form.data(), &len,
                                    reinterpret_cast<const unsigned char*>(sums.data()),
                                    sums.size()) == 0,
              "LZMA buffer");
        form.resize(len);
        const size_t units = (sums.size() + fuzz::kRoomUnit - 1) / fuzz::kRoomUnit;
        Bytes input = {static_cast<unsigned char>(units), static_cast<unsigned char>(units >> 8)};
        input.insert(input.end(), form.begin(), form.end());
        Seed(out / "lzma_buffer", "sums.bin", input);
    }

    const fs::path work = fuzz::FreshFolder("seeds");
    Check(proxy.LzmaCompressFile((tree1 / "sums.txt").wstring().c_str(),
                                 (work / "sums.lzma").wstring().c_str()) == 0,
          "LZMA file");
    Seed(out / "lzma_file", "sums.lzma", ReadFile(work / "sums.lzma"));

    Check(proxy.PackFolder(tree1.wstring().c_str(), (work / "tree.pack").wstring().c_str()) == 0,
          "pack");
    Seed(out / "pack", "tree.pack", ReadFile(work / "tree.pack"));

    BfStoreHandle* store = proxy.BfStoreCreate();
    std::wstring side = (work / "sums.bf").wstring();
    Check(store && proxy.BfEncryptFile(store, (tree1 / "sums.txt").wstring().c_str(), &side),
          "side file");
    proxy.BfStoreDestroy(store);
    Seed(out / "side_file", "sums.bf", ReadFile(work / "sums.bf"));

    Check(proxy.ZipPath(tree1.wstring().c_str(), (work / "tree.zip").wstring().c_str(), nullptr),
          "zip");
    Seed(out / "zip", "tree.zip", ReadFile(work / "tree.zip"));
    Check(proxy.ArchivePack(tree1.wstring().c_str(), (work / "archive.zip").wstring().c_str()),
          "archive");
    Seed(out / "zip", "archive.zip", ReadFile(work / "archive.zip"));
    Check(proxy.ZipPath(tree1.wstring().c_str(), (work / "secret.zip").wstring().c_str(),
                        fuzz::kZipPassword),
          "zip with a password");
    Seed(out / "zip_password", "secret.zip", ReadFile(work / "secret.zip"));
    Seed(out / "zip_password", "tree.zip", ReadFile(work / "tree.zip"));

    return g_failed ? 1 : 0;
}
