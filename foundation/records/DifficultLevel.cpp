#include "foundation/records/DifficultLevel.h"

#include "foundation/bindings/Msg.h"

namespace {

// Diagnostics of the level name this source. Their fixed line numbers are stable oracles
// (file name "iCore.cpp", function, line and condition as logs and tests compare them), not
// this source's lines. Every condition names what this code names.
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
