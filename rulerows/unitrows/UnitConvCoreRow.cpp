/*
 * Keeps one equation row of up to four unit series and moves it between nodes, text and the unit
 * set. LP and RP decide throughout whether LR and RR count: text output, key text and parsing
 * leave a second term alone when its operator is kNone. Text is written by AppendText and read
 * back by LoadFromStr, which cuts at ＝ and hands the halves to ParseLeft and ParseRight.
 * SyncWithUnitSet aligns all four series with the configured one that bears the name of LL.
 */
#include "rulerows/unitrows/UnitConvCoreRow.h"

#include <utility>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulerows/unitrows/SetUnit.h"

namespace {

// Keeps unknown codes out of LP and RP: a stored 5 becomes 0. Kept as 5 it would pass the tests
// against kNone, and AppendText would write the second term with no sign before it.
int OperatorOf(int code) {
    return code == UnitConvCoreRow::kPlus || code == UnitConvCoreRow::kMinus
               ? code
               : UnitConvCoreRow::kNone;
}

}  // namespace

UnitConvCoreRow::UnitConvCoreRow(const UnitConvCoreRow& other) {
    CopySettings(other);
}

UnitConvCoreRow& UnitConvCoreRow::operator=(const UnitConvCoreRow& other) {
    if (this != &other)
        CopySettings(other);
    return *this;
}

// Shared by copying, assignment and Load. Load reads into a copy and brings the result back
// through here, so a new stored field must be added here too or its loaded value is lost.
void UnitConvCoreRow::CopySettings(const UnitConvCoreRow& other) {
    m_GU_LL = other.m_GU_LL;
    LP = other.LP;
    m_GU_LR = other.m_GU_LR;
    m_GU_RL = other.m_GU_RL;
    RP = other.RP;
    m_GU_RR = other.m_GU_RR;
    V = other.V;
    m_nRelation = other.m_nRelation;
    m_nDepth = other.m_nDepth;
    m_nTimedOut = other.m_nTimedOut;
}

void UnitConvCoreRow::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    m_GU_LL.Generate(node->add_child("LL"));
    node->set_attr_int("LP", LP);
    m_GU_LR.Generate(node->add_child("LR"));
    m_GU_RL.Generate(node->add_child("RL"));
    node->set_attr_int("RP", RP);
    m_GU_RR.Generate(node->add_child("RR"));
    node->set_attr_int("V", V ? 1 : 0);
}

bool UnitConvCoreRow::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // The copy supplies the series of absent children and takes the partial reads: when RR is
    // refused after LL was read, this row still has its old LL.
    UnitConvCoreRow read = *this;
    const std::pair<const char*, GroupUnit*> groups[] = {
        {"LL", &read.m_GU_LL}, {"LR", &read.m_GU_LR}, {"RL", &read.m_GU_RL}, {"RR", &read.m_GU_RR}};
    for (const auto& [name, group] : groups) {
        serialize_utf8* child = node->find_child(name);
        if (child && !group->Load(child))
            return false;
    }
    read.LP = OperatorOf(node->get_attr_int("LP"));
    read.RP = OperatorOf(node->get_attr_int("RP"));
    read.V = node->get_attr_int("V") > 0;
    CopySettings(read);
    return true;
}

// The working state, such as m_ValueLL and m_ValueRL, is not exchanged, so values computed before
// the swap still belong to the old sides.
void UnitConvCoreRow::SwapSides() {
    std::swap(m_GU_LL, m_GU_RL);
    std::swap(m_GU_LR, m_GU_RR);
    std::swap(LP, RP);
}

namespace {

constexpr const char* kRowSource = "UnitConvCoreRow";
constexpr wchar_t kEquals = L'\uFF1D';  // ＝
constexpr wchar_t kPlus = L'\uFF0B';    // ＋
constexpr wchar_t kMinus = L'\uFF0D';   // －

std::wstring Symbol(int op) {
    return op == UnitConvCoreRow::kPlus    ? std::wstring(1, kPlus)
           : op == UnitConvCoreRow::kMinus ? std::wstring(1, kMinus)
                                           : std::wstring();
}

// Splits a side at its first ＋ (else －) standing after its start: the operator, or kNone.
int SplitSide(const std::wstring& side, std::wstring& first, std::wstring& second) {
    // ＋ is looked for in the whole side before －, so a－b＋c splits into a－b and c. A sign at
    // position 0 does not split, and with kNone both output strings stay untouched.
    for (const auto& [sign, op] : {std::pair{kPlus, int{UnitConvCoreRow::kPlus}},
                                   std::pair{kMinus, int{UnitConvCoreRow::kMinus}}}) {
        const auto at = side.find(sign);
        if (at != std::wstring::npos && at > 0) {
            first = side.substr(0, at);
            second = side.substr(at + 1);
            return op;
        }
    }
    return UnitConvCoreRow::kNone;
}

}  // namespace

std::wstring UnitConvCoreRow::ToString(bool blank) const {
    std::wstring s;
    s.reserve(96);
    AppendText(s, blank);
    return s;
}

size_t UnitConvCoreRow::AppendText(std::wstring& s, bool blank) const {
    m_GU_LL.AppendText(s, false);
    if (LP != kNone) {
        s += Symbol(LP);
        m_GU_LR.AppendText(s, false);
    }
    s += kEquals;
    if (RP != kNone) {
        m_GU_RL.AppendText(s, false);
        s += Symbol(RP);
    }
    // An offset into all of s, including what the caller had put there: with 10 characters held
    // and 8 added up to here, the result is 18.
    const size_t asked = s.size();
    Asked().AppendText(s, blank);
    return asked;
}

void UnitConvCoreRow::LoadFromStr(const std::wstring& text) {
    const auto eq = text.find(kEquals);
    // The parse goes on after the diagnostic. Without ＝ the left side is parsed as empty and the
    // whole text as the right side; with ＝ at 0 the left is empty too.
    if (eq == std::wstring::npos || eq < 1)
        SendDiagnostic(kRowSource, "UnitConvCoreRow::LoadFromStr", 0, "nEql > 0");
    ParseLeft(eq == std::wstring::npos ? std::wstring() : text.substr(0, eq));
    ParseRight(eq == std::wstring::npos ? text : text.substr(eq + 1));
}

void UnitConvCoreRow::ParseLeft(const std::wstring& left) {
    std::wstring first, second;
    // With kNone the old content of m_GU_LR stays, which does no harm to the text forms because
    // they test LP first.
    LP = SplitSide(left, first, second);
    if (LP == kNone) {
        if (!m_GU_LL.LoadFromStr(left))
            SendDiagnostic(kRowSource, "UnitConvCoreRow::ParseLeft", 0,
                           "m_GU_LL.LoadFromStr(strLeft)");
        return;
    }
    if (!m_GU_LL.LoadFromStr(first))
        SendDiagnostic(kRowSource, "UnitConvCoreRow::ParseLeft", 0, "m_GU_LL.LoadFromStr(strLL)");
    if (!m_GU_LR.LoadFromStr(second))
        SendDiagnostic(kRowSource, "UnitConvCoreRow::ParseLeft", 0, "m_GU_LR.LoadFromStr(strLR)");
}

void UnitConvCoreRow::ParseRight(const std::wstring& right) {
    std::wstring first, second;
    RP = SplitSide(right, first, second);
    if (RP == kNone) {
        if (!m_GU_RL.LoadFromStr(right))
            SendDiagnostic(kRowSource, "UnitConvCoreRow::ParseRight", 0,
                           "m_GU_RL.LoadFromStr(strRight)");
        return;
    }
    if (!m_GU_RL.LoadFromStr(first))
        SendDiagnostic(kRowSource, "UnitConvCoreRow::ParseRight", 0, "m_GU_RL.LoadFromStr(strRL)");
    if (!m_GU_RR.LoadFromStr(second))
        SendDiagnostic(kRowSource, "UnitConvCoreRow::ParseRight", 0, "m_GU_RR.LoadFromStr(strRR)");
}

// The operators are not part of the text, so two rows that differ only in ＋ against － give the
// same one.
std::wstring UnitConvCoreRow::ValueText() const {
    std::wstring s;
    m_GU_LL.AppendKey(s);
    if (LP != kNone)
        m_GU_LR.AppendKey(s);
    m_GU_RL.AppendKey(s);
    if (RP != kNone)
        m_GU_RR.AppendKey(s);
    return s;
}

bool UnitConvCoreRow::SyncWithUnitSet(const SetUnit& units, SyncForm form) {
    bool found = false;
    for (const GroupUnit& configured : units.m_Groups) {
        if (configured.NAME != m_GU_LL.NAME)
            continue;
        found = true;
        for (GroupUnit* g : {&m_GU_LL, &m_GU_LR, &m_GU_RL, &m_GU_RR}) {
            if (form == SyncForm::kRates)
                g->SyncRates(configured);
            else if (form == SyncForm::kPrune)
                g->PruneUnits(configured);
            else
                g->SyncStyles(configured);
        }
        // The styles form goes on instead, so when several configured series share the name, each
        // is applied in turn.
        if (form != SyncForm::kStyles)
            break;  // the first series of that name
    }
    // V is only ever cleared here; finding the series again later does not switch the row back on.
    if (!found && form != SyncForm::kStyles)
        V = false;
    return found || form == SyncForm::kStyles;
}

void UnitConvCoreRow::increace() {
    // Raised before the test, so 21 is the first depth diagnosed. Each call needs a matching
    // decreace, or the count drifts.
    if (++m_nDepth > 20)
        SendDiagnostic(kRowSource, "UnitConvCoreRow::increace", 0, "0");
}

void UnitConvCoreRow::decreace() {
    if (--m_nDepth < 0)
        SendDiagnostic(kRowSource, "UnitConvCoreRow::decreace", 0, "0");
}
