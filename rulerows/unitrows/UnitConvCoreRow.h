#pragma once
// UnitConvCoreRow: one row of the unit conversion rule: which unit series stand in the terms
// of an equation LL [＋ or － LR] ＝ RL [＋ or － RR], and whether the row is switched on.
// The operators are coded 0 (no second term), 16 ＋ and 17 －.
//
// Node form (the node the caller names, "ROW" in the rule's settings): the child "LL", the
// attribute "LP", the children "LR" and "RL", the attribute "RP", the child "RR" (each child a
// GroupUnit's node form) and "V" ("%d" of 0 or 1). Loading takes the first child of each name
// (a missing child keeps its series), reads LP and RP (missing: 0; a code other than 16 or 17
// reads as 0) and V (above 0). Load refuses (false, nothing changes) a null node and a series
// that GroupUnit::Load refuses; it throws nothing.
#include <string>

#include "numkinds/YLS.h"
#include "numkinds/YouHuaSt.h"
#include "numkinds/ZSRange.h"
#include "rulerows/unitrows/GroupUnit.h"

class serialize_utf8;
class SetUnit;

class UnitConvCoreRow {
public:
    // Operator codes of LP and RP.
    enum Operator : int { kNone = 0, kPlus = 16, kMinus = 17 };

    // Empty series, no second terms, switched on.
    UnitConvCoreRow() = default;
    virtual ~UnitConvCoreRow() = default;
    // Copies the four series, the operators, V, the relation and the search counters; the
    // other working state keeps its defaults (a copy) or stays as it was (an assignment).
    UnitConvCoreRow(const UnitConvCoreRow& other);
    UnitConvCoreRow& operator=(const UnitConvCoreRow& other);

    virtual void Generate(serialize_utf8* node) const;
    virtual bool Load(serialize_utf8* node);

    // Exchanges the sides: LL with RL, LR with RR, LP with RP; V stays.
    void SwapSides();

    // Text form: LL [op LR] ＝ RL [op RR], each series as GroupUnit::ToString with values;
    // with blank the last right-hand term shows blanks.
    std::wstring ToString(bool blank) const;
    // Appends ToString(blank) to s; gives where the asked term (the last one) begins.
    size_t AppendText(std::wstring& s, bool blank) const;
    // The asked term: RR when RP is set, else RL.
    const GroupUnit& Asked() const { return RP == kNone ? m_GU_RL : m_GU_RR; }
    // Parses a text made by ToString back into the series and operators; failed checks send
    // diagnostics and the parse goes on with what was read.
    void LoadFromStr(const std::wstring& text);
    void ParseLeft(const std::wstring& left);
    void ParseRight(const std::wstring& right);
    // The chosen values of the used terms as GroupUnit::GetKey texts, LL, LR, RL, RR.
    std::wstring ValueText() const;

    // Alignment with the unit set through the series named as LL: rates (with the ranges of
    // combined quantities), pruning of units the set no longer has, or the styles. The first
    // two switch the row off (V false) and give false when the set has no such series.
    enum class SyncForm { kRates, kPrune, kStyles };
    bool SyncWithUnitSet(const SetUnit& units, SyncForm form);

    // The nesting depth of the unit-value search; a depth above 20 or below 0 is diagnosed.
    void increace();
    void decreace();

    GroupUnit m_GU_LL;  // "LL"
    int LP = kNone;     // "LP"
    GroupUnit m_GU_LR;  // "LR": used when LP is not kNone
    GroupUnit m_GU_RL;  // "RL"
    int RP = kNone;     // "RP"
    GroupUnit m_GU_RR;  // "RR": used when RP is not kNone; the term the pupil fills in
    bool V = true;      // "V": the row takes part in problems

    // Working state of the unit conversion rule's generation; not stored.
    YLS m_ValueLL;
    YLS m_ValueLeft;  // the whole left side
    YLS m_ValueRL;
    YLS m_ValueRR;
    int m_nRelation = 8;  // ＝
    ZSRange m_CommonRg;   // the integer range both sides share
    YouHuaSt m_YouHua;
    std::wstring m_RowKey;
    YLS m_CommonScale;
    int m_nDepth = 0;     // nesting depth of the unit-value search
    int m_nTimedOut = 0;  // 1 once the current attempt has used up its time

private:
    void CopySettings(const UnitConvCoreRow& other);
};
