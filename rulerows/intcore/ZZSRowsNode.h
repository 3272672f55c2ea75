#pragma once
// The part of a settings record that holds operation rows the integer way: the rows, the
// bracket counts, the final-result range, the total steps and the result simplification. The
// integer rule's record and each side of the comparison rule's record store it alike, so they
// write, read and check it here. `Record` is any type with the members m_vecRows
// (std::vector<ZZSCoreRow>), m_Bracket (Bracket), m_DisResult (ZSRange), m_nStep (int) and
// m_YouHua (YouHuaSt).
//
// Node form (children of the record's node): one "ROW" per row in row order (ZZSCoreRow),
// "ADVANCE" (the Bracket) and "RESULT" with the pair "STEP" and the children "DISRESULT" (the
// final-result range) and "YOUHUA" (the YouHuaSt).
//
// Notices go to the user as MSG_NOTICE_TEXT.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/Bracket.h"
#include "numkinds/YouHuaSt.h"
#include "numkinds/ZSRange.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/intcore/ZZSCoreRow.h"

// 总的计算步数(不应大于各步数总和)
inline constexpr wchar_t kZZSStepsLabel[] =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570(\u4E0D\u5E94\u5927\u4E8E\u5404\u6B65\u6570\u603B\u548C)";
// [结果]-取值
inline constexpr wchar_t kZZSResultLabel[] = L"[\u7ED3\u679C]-\u53D6\u503C";
// 总的计算步数不应该超过10步
inline constexpr wchar_t kZZSTooManySteps[] =
    L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570\u4E0D\u5E94\u8BE5\u8D85\u8FC710\u6B65";

// "请检查" + label + "范围", as ZSRange::CheckZSRange words it.
inline void NoticeZZSRange(const std::wstring& label) {
    SendUserNotice(L"\u8BF7\u68C0\u67E5" + label + L"\u8303\u56F4");
}

// When the final-result range must meet the result range of an enabled row (or follow one):
// once the record asks for steps, or once any row is enabled.
enum class ZZSResultReach { kWithSteps, kWithEnabledRows };

// The check of the rows part before it is stored or run, each failure with its notice, in
// this order: the rows could be stored (ZZSCoreRow::CheckRowsStorable, at most maxRows), each
// enabled row passes ZZSCoreRow::Check, the brackets suit the steps, the steps lie between 0
// and what the enabled rows hold, the final-result range could be stored and starts at 0 or
// above, the final-result range meets an enabled row's result range (when `reach` asks for
// it), at most maxSteps steps.
bool CheckZZSRows(const std::vector<ZZSCoreRow>& rows, std::size_t maxRows, const Bracket& bracket,
                  int steps, int maxSteps, const ZSRange& result, ZZSResultReach reach);

template <class Record>
bool CheckZZSRows(const Record& record, std::size_t maxRows, int maxSteps, ZZSResultReach reach) {
    return CheckZZSRows(record.m_vecRows, maxRows, record.m_Bracket, record.m_nStep, maxSteps,
                        record.m_DisResult, reach);
}

// Writes the rows part into the node, replacing the children "ROW", "ADVANCE" and "RESULT".
// Throws kZSRangeInvalid, before anything is written, when a range of a row or the
// final-result range could not be loaded back (ZZSCoreRow::IsStorable).
template <class Record>
void GenerateZZSRows(const Record& record, serialize_utf8* node) {
    for (const ZZSCoreRow& row : record.m_vecRows) {
        for (const ZSRange* r : {&row.DL, &row.ML, &row.DR, &row.MR, &row.MV}) {
            if (!ZZSCoreRow::IsStorable(*r))
                throw kZSRangeInvalid;
        }
    }
    if (!ZZSCoreRow::IsStorable(record.m_DisResult))
        throw kZSRangeInvalid;
    node->remove_children("ROW");
    node->remove_children("ADVANCE");
    node->remove_children("RESULT");
    for (const ZZSCoreRow& row : record.m_vecRows)
        row.Generate(node->add_child("ROW"));
    record.m_Bracket.Generate(node->add_child("ADVANCE"));
    serialize_utf8* result = node->add_child("RESULT");
    result->set_attr("STEP", std::to_string(record.m_nStep));
    record.m_DisResult.Save(result->add_child("DISRESULT"));
    record.m_YouHua.Generate(result->add_child("YOUHUA"));
}

// Reads the rows part from the node; false without "ADVANCE" or "RESULT". A missing
// "DISRESULT" keeps the final-result range, a missing "YOUHUA" clears every switch. Refused
// with a notice (false): more than maxRows rows or a row that cannot be stored
// (ZZSCoreRow::LoadRows), an invalid final-result range, steps below 0 or above maxSteps. A
// refused load changes nothing; nothing is thrown.
template <class Record>
bool LoadZZSRows(Record& record, serialize_utf8* node, std::size_t maxRows, int maxSteps) {
    serialize_utf8* advance = node->find_child("ADVANCE");
    serialize_utf8* result = node->find_child("RESULT");
    if (!advance || !result)
        return false;

    std::vector<ZZSCoreRow> rows;
    if (!ZZSCoreRow::LoadRows(node, rows, maxRows))
        return false;
    Bracket bracket(record.m_Bracket);
    bracket.Load(advance);
    ZSRange disResult(record.m_DisResult);
    try {
        disResult.Load(result->find_child("DISRESULT"));
    } catch (int) {
        NoticeZZSRange(kZZSResultLabel);
        return false;
    }
    const int steps = result->get_attr_int("STEP");
    if (steps < 0) {
        NoticeZZSRange(kZZSStepsLabel);
        return false;
    }
    if (steps > maxSteps) {
        SendUserNotice(kZZSTooManySteps);
        return false;
    }
    YouHuaSt youHua(record.m_YouHua);
    youHua.Load(result->find_child("YOUHUA"));

    record.m_vecRows = std::move(rows);
    record.m_Bracket = bracket;
    record.m_DisResult = disResult;
    record.m_nStep = steps;
    record.m_YouHua = youHua;
    return true;
}
