/*
 * Moves the twenty switches between the array m_switch and the attributes of a node, and reports
 * whether at least one of them is on. The enum Switch and the three tables share one index, so an
 * entry means something only by its position. Loading settles conflicts among the last four
 * switches, while writing puts out the array as it stands. m_mask takes no part in either.
 */
#include "numkinds/YouHuaSt.h"

#include "foundation/tree/serialize_utf8.h"

const char* const YouHuaSt::kKeys[kCount] = {"A0", "0A", "S0",  "M1",  "1M",  "D1", "M0",
                                             "0M", "0D", "E0",  "FM1", "FZ0", "PX", "MX",
                                             "SX", "DX", "X2F", "F2X", "X3F", "F3X"};

const wchar_t* const YouHuaSt::kLabels[kCount] = {
    L"a\uFF0B0->a",                                                  // a＋0->a
    L"0\uFF0Ba->a",                                                  // 0＋a->a
    L"a\uFF0D0->a",                                                  // a－0->a
    L"a\u00D71->a",                                                  // a×1->a
    L"1\u00D7a->a",                                                  // 1×a->a
    L"a\u00F71->a",                                                  // a÷1->a
    L"a\u00D70->0",                                                  // a×0->0
    L"0\u00D7a->0",                                                  // 0×a->0
    L"0\u00F7a->0",                                                  // 0÷a->0
    L"a.b0->a.b",                                                    //
    L"a/1->a",                                                       //
    L"a 0/b->a",                                                     //
    L"\u968F\u673A\u4F7F\u7528A\uFF0BB<=>B\uFF0BA",                  // 随机使用A＋B<=>B＋A
    L"\u968F\u673A\u4F7F\u7528A\u00D7B<=>B\u00D7A",                  // 随机使用A×B<=>B×A
    L"\u968F\u673A\u4F7F\u7528A\uFF0DB\uFF0DC<=>A\uFF0D(B\uFF0BC)",  // 随机使用A－B－C<=>A－(B＋C)
    L"\u968F\u673A\u4F7F\u7528A\u00F7B\u00F7C<=>A\u00F7(B\u00D7C)",  // 随机使用A÷B÷C<=>A÷(B×C)
    L"\u5C0F\u6570->\u6700\u7B80\u771F\u5206\u6570(\u968F\u673A)",  // 小数->最简真分数(随机)
    L"\u5206\u6570->\u975E\u5FAA\u73AF4\u4F4D\u4EE5\u5185\u5C0F\u6570(\u968F\u673A)",
    // ^ 分数->非循环4位以内小数(随机)
    L"\u5C0F\u6570->\u6700\u7B80\u771F\u5206\u6570(\u5168\u90E8)",  // 小数->最简真分数(全部)
    L"\u5206\u6570->\u5C0F\u6570(\u5C3D\u53EF\u80FD)",              // 分数->小数(尽可能)
};

// A bit cannot be had as 1 << i: switch 14 ("SX") has bit 18, 0x40000, and switch 16 ("X2F") has
// bit 14, 0x4000.
const unsigned YouHuaSt::kMaskBits[kCount] = {
    0x1,   0x2,   0x4,    0x8,    0x10,    0x20,    0x40,   0x80,   0x100,   0x200,
    0x400, 0x800, 0x1000, 0x2000, 0x40000, 0x80000, 0x4000, 0x8000, 0x10000, 0x20000,
};

void YouHuaSt::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    for (int i = 0; i < kCount; ++i)
        node->set_attr_int(kKeys[i], m_switch[i]);
}

bool YouHuaSt::Load(serialize_utf8* node) {
    if (!node) {
        for (int& s : m_switch)
            s = 0;
        return false;
    }
    for (int i = 0; i < kCount; ++i)
        m_switch[i] = node->get_attr_int(kKeys[i]) > 0 ? 1 : 0;
    // Runs once all twenty are read, because "X3F" and "F3X" come after the two switches they
    // clear. With "X2F", "X3F" and "F3X" all set in the node, only "X3F" is left at the end.
    if (m_switch[kX3F] || m_switch[kF3X]) {
        m_switch[kX2F] = 0;
        m_switch[kF2X] = 0;
    }
    if (m_switch[kX3F] && m_switch[kF3X])
        m_switch[kF3X] = 0;
    return true;
}

std::wstring YouHuaSt::GetText() const {
    // A switch counts even when m_mask does not offer it.
    for (int s : m_switch) {
        if (s != 0)
            return L"\u6709\u4F18\u5316";  // 有优化
    }
    return L"\u65E0\u4F18\u5316";  // 无优化
}
