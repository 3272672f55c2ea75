// The stored rule tree and the textbook list: a textbook tree's text read into the rule tree
// control (and written again), and the textbook list's text read as the library reads it.
//
// Input: one byte, then the text. Bit 0 of the byte: 0 a textbook tree (the byte's upper
// bits give the textbook's type), 1 the textbook list.
//
// Round trip: a tree the control takes writes a text that a fresh control takes and writes
// the same; a list read from a text is written and read again to the same textbooks.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/Input.h"
#include "fuzz/Scratch.h"
#include "platform/crindle/CIconCtreeCtrl.h"
#include "platform/crindle/JiaoCaiData.h"

namespace {

constexpr char kKey[] = "BOOK";

bool operator==(const JiaoCaiData& a, const JiaoCaiData& b) {
    return a.m_name == b.m_name && a.m_key == b.m_key && a.m_type == b.m_type;
}

void TextbookTree(int type, const std::string& text) {
    CIconCtreeCtrl tree;
    if (!tree._LoadTree(text, type, kKey, L"\u8BFE\u672C"))  // 课本
        return;
    const std::string written = tree._GenerateTree(kKey);
    CIconCtreeCtrl again;
    if (!again._LoadTree(written, type, kKey, L""))
        fuzz::Fault("rule_tree", "a textbook tree's own text is refused");
    if (again._GenerateTree(kKey) != written)
        fuzz::Fault("rule_tree", "a textbook tree read from its own text writes another text");
}

void TextbookList(const std::string& text) {
    std::vector<JiaoCaiData> list;
    JiaoCaiData::LoadStr(text, list);
    std::vector<JiaoCaiData> again;
    if (!JiaoCaiData::LoadStr(JiaoCaiData::SaveStr(list), again) || again.size() != list.size())
        fuzz::Fault("rule_tree", "a textbook list's own text does not read whole");
    for (size_t i = 0; i < list.size(); ++i)
        if (!(again[i] == list[i]))
            fuzz::Fault("rule_tree", "a textbook read from the list's own text differs");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv);  // for the control's whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint8_t choice = input.Byte();
    if (choice & 1)
        TextbookList(input.Rest());
    else
        TextbookTree(choice >> 1, input.Rest());
    return 0;
}
