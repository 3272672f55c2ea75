/*
 * Converts a problem type to and from its node form and builds the label shown to the user. Load
 * also accepts older texts, which it brings into the DL form in memory, so a later Generate writes
 * them with a "DL" child.
 */
#include "foundation/records/TiType.h"

#include "foundation/tree/NodeWrite.h"
#include "foundation/tree/serialize_utf8.h"

void TiType::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    CheckNodeWrite(node->set_attr_int("TX", TX));
    CheckNodeWrite(node->set_attr_int("TXE", TXE));
    CheckNodeWrite(node->set_attr_w("ES", ES));
    // Clears earlier "DL" children, so a node written twice still holds one.
    node->remove_children("DL");
    DL.Generate(node->add_child("DL"));
}

bool TiType::Load(serialize_utf8* node) {
    if (!node)
        return false;
    TX = node->get_attr_int("TX");
    TXE = node->get_attr_int("TXE");
    ES = node->get_attr_w("ES");
    if (!DL.Load(node->find_child("DL"))) {
        // Older texts: the level alone, out of 5 levels with digits to fill in, else 3.
        DL.m_level.m_FengMu = TXE == 1 ? 5 : 3;
        // The number of levels is set before the level itself: TXE 1 with FBL 2 asks for level 2
        // on a scale of 5.
        DL.SetLevel(node->get_attr_int("FBL"));
    }
    return true;
}

std::wstring TiType::GetText() const {
    std::wstring text;
    switch (TX) {
        case 0:
            text = L"\u5E38\u89C4\u9898";  // 常规题
            break;
        case 1:
            text = L"\u5217\u7AD6\u5F0F";  // 列竖式
            break;
        case 2:
            text = ES == L"X" ? L"\u4E00\u5143\u4E00\u6B21\u65B9\u7A0B"  // 一元一次方程
                              : L"\u586B\u672A\u77E5\u6570";             // 填未知数
            break;
        default:
            // Leaves at once, so an unknown TX gets neither the digit suffix nor the level.
            return std::wstring();
    }
    if (TXE == 1)
        text += L" \u586B\u6570";  // " 填数"
    text += L" (" + DL.ToString() + L")";
    return text;
}
