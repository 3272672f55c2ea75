#include "foundation/RHData.h"

#include <climits>
#include <cstdlib>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/TivolkBinding.h"
#include "foundation/serialize_utf8.h"

namespace {

// Diagnostics of the records name this source. Those with fixed line numbers are stable
// oracles (file name "iCore.cpp", function, line and condition as logs and tests compare
// them), not this source's lines; the checks of this code's own carry __LINE__. Every
// condition names what this code names.
constexpr const char* kSource = "iCore.cpp";

const wchar_t* const kLevelNames[] = {
    L"\u5BB9\u6613",  // 容易
    L"\u4E00\u822C",  // 一般
    L"\u590D\u6742",  // 复杂
    L"\u56F0\u96BE",  // 困难
    L"\u6311\u6218",  // 挑战
    L"\u65E0\u654C",  // 无敌
};
constexpr int kLevelCount = 6;

}  // namespace

void CheckNodeWrite(bool accepted) {
    if (!accepted)
        throw kRecordNotWritable;
}

// ---- DifficultLevel

DifficultLevel::DifficultLevel() {
    m_level.m_FengMu = 3;
}

void DifficultLevel::Generate(serialize_utf8* node) const {
    m_level.Generate(node);
}

bool DifficultLevel::Load(serialize_utf8* node) {
    return m_level.Load(node);
}

void DifficultLevel::SetLevel(int nl) {
    if (nl < 0)
        SendDiagnostic(kSource, "DifficultLevel::SetLevel", 730, "nl >= 0");
    if (nl > m_level.m_FengMu)
        SendDiagnostic(kSource, "DifficultLevel::SetLevel", 731, "nl <= m_level.m_FengMu");
    m_level.m_FengZi = nl < m_level.m_FengMu ? nl : m_level.m_FengMu;
}

std::wstring DifficultLevel::ToString() const {
    const int level = m_level.m_FengZi;
    if (level < 0 || level >= kLevelCount) {
        SendDiagnostic(kSource, "DifficultLevel::ToString", 722, "!(1)");
        return L"err level";
    }
    return kLevelNames[level];
}

// ---- TiType

void TiType::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    CheckNodeWrite(node->set_attr_int("TX", TX));
    CheckNodeWrite(node->set_attr_int("TXE", TXE));
    CheckNodeWrite(node->set_attr_w("ES", ES));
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
            return std::wstring();
    }
    if (TXE == 1)
        text += L" \u586B\u6570";  // " 填数"
    text += L" (" + DL.ToString() + L")";
    return text;
}

// ---- RHData

RHData::RHData(const RHData& other) {
    *this = other;
}

RHData& RHData::operator=(const RHData& other) {
    if (this == &other)
        return *this;
    std::lock_guard<std::recursive_mutex> lock(other.m_cs);
    V = other.V;
    RULE_NAME = other.RULE_NAME;
    TT = other.TT;
    wanted.store(other.wanted.load());
    produced.store(other.produced.load());
    limit.store(other.limit.load());
    stopped.store(other.stopped.load());
    finished.store(other.finished.load());
    RULE_ID = other.RULE_ID;
    COREMD6 = other.COREMD6;
    return *this;
}

bool RHData::Load(serialize_utf8* node, long id) {
    if (!node || node->get_name() != "RH")
        return false;
    // "TA" comes from texts of the network: the limit is twice it and must stay an int.
    const int ta = node->get_attr_int("TA");
    if (ta < 0 || ta > INT_MAX / 2) {
        SendDiagnostic(kSource, "RHData::Load", __LINE__, "ta >= 0 && ta <= INT_MAX / 2");
        return false;
    }
    // A head that could not be written back whole is corrupt.
    const std::string coreKey = node->get_attr("COREMD6");
    if (!serialize_utf8::is_writable(coreKey)) {
        SendDiagnostic(kSource, "RHData::Load", __LINE__, "serialize_utf8::is_writable(COREMD6)");
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        wanted.store(ta);
        limit.store(2 * ta);
    }
    RULE_ID = std::strtol(node->get_attr("RULE_ID").c_str(), nullptr, 10);
    RULE_NAME = node->get_attr_w("RULE_NAME");
    if (serialize_utf8* tt = node->find_child("TT"))
        TT.Load(tt);
    COREMD6 = coreKey;
    V = node->get_attr("V") != "N";
    if (RULE_ID == 0)
        return false;
    return id == 0 || id == RULE_ID;
}

void RHData::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    // The one value of raw bytes is checked before anything is written.
    CheckNodeWrite(serialize_utf8::is_writable(COREMD6));
    CheckNodeWrite(node->set_name("RH"));
    CheckNodeWrite(node->set_attr_int("TA", wanted.load()));
    CheckNodeWrite(node->set_attr("RULE_ID", std::to_string(RULE_ID)));
    CheckNodeWrite(node->set_attr_w("RULE_NAME", RULE_NAME));
    CheckNodeWrite(node->set_attr("COREMD6", COREMD6));
    if (V)
        node->remove_attr("V");
    else
        CheckNodeWrite(node->set_attr("V", "N"));
    node->remove_children("TT");
    TT.Generate(node->add_child("TT"));
}

std::string RHData::GetTTKey() const {
    if (COREMD6.size() != 32)
        return std::string();
    iTivolkProxy* service = GetTivolkPtr();
    if (!service)
        return std::string();
    serialize_utf8 node("TTkey");
    if (!node.set_attr("CoreMD6", COREMD6) || !node.set_attr_w("TT", TT.GetText()))
        return std::string();
    const std::string text = node.generate(false);
    char digest[33] = {};
    service->CheckDigest(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    digest[32] = '\0';
    return std::string(digest);
}
