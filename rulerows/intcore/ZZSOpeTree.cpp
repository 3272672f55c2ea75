/*
 * Decides whether a filled expression becomes a stored problem, and builds its texts. Accept hands
 * the tree's expression to the static AcceptExpr, which checks the arithmetic, picks the layout
 * from the rule head and passes the texts to Store. Store inserts the novelty text first and adds
 * the problem only if that text was new. The tried marks of the tree search and the stored
 * problems live in the same SaveData, reached through the run.
 */
#include "rulerows/intcore/ZZSOpeTree.h"

#include <algorithm>

#include "foundation/bindings/Msg.h"
#include "foundation/codec/DecimalText.h"
#include "foundation/records/TiType.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/SaveData.h"
#include "rulerows/intcore/TianShu.h"
#include "rulerows/intcore/ZZSCoreRow.h"
#include "rulerows/intcore/ZZSFillIn.h"

namespace {

const std::wstring kEquals = L"\uFF1D";

// One code per row in row order, so that positions match the indexes GetRow takes.
std::vector<int> RowCodes(const iZZSRun& run) {
    std::vector<int> codes;
    for (const ZZSCoreRow& row : run.GetRows())
        codes.push_back(row.m_nOpe);
    return codes;
}

// The difficulty level from the rule head (from 0), held to a sane span: it comes from the
// rule text.
int Level(const TiType& type) {
    // The upper bound also keeps the later level + 1 from overflowing.
    return std::clamp(type.DL.m_level.m_FengZi, 0, 1000);
}

// Stores the problem when its novelty text is new.
bool Store(SaveData& store, const std::wstring& check, const std::wstring& key,
           const std::wstring& question, const std::wstring& answer) {
    // The text stays inserted, so a later problem with the same one is turned away here.
    if (!store.InsertKey(check))
        return false;
    store.AddProblem(key, question, answer);
    return true;
}

}  // namespace

ZZSOpeTree::ZZSOpeTree(iZZSRun& run, const std::vector<int>& sequence)
    : iTreeZSOpe(sequence, RowCodes(run)), m_run(run) {}

const ZZSCoreRow& ZZSOpeTree::GetRow(int index) const {
    return m_run.GetRows()[static_cast<size_t>(index)];
}

bool ZZSOpeTree::IsTried(const std::wstring& text) {
    return m_run.GetStore().IsTried(text);
}

void ZZSOpeTree::MarkTried(const std::wstring& text) {
    m_run.GetStore().TryAddKey(text);
}

void ZZSOpeTree::MarkValueTried() {
    // The shape text is joined with the value reached, so the same shape with another value is not
    // marked.
    if (Root())
        MarkTried(CurrentShapeText() + DecimalText(Root()->value));
}

bool ZZSOpeTree::Accept() {
    return AcceptExpr(m_run, ToExpr());
}

bool ZZSOpeTree::AcceptExpr(iZZSRun& run, const ZZSExpr& expr) {
    if (run.IsDone() || expr.Empty())
        return false;
    // Comes before any text is built, since the layouts below take the stored values as true.
    if (!expr.Verify()) {
        SendDiagnostic("ZZSOpeTree", "ZZSOpeTree::Accept", __LINE__, "expr.Verify()");
        return false;
    }
    SaveData& store = run.GetStore();
    const TiType& type = run.GetTiType();
    const std::wstring value = DecimalText(expr.GetValue());
    // The key is made from the expression before simplification: 3＋4 gives "3＋;＋4;＝7;".
    const std::wstring key = expr.GetDupKey() + kEquals + value + L";";
    auto isDone = [&run] { return run.IsDone(); };

    if (type.TX == 1 && type.TXE == 1) {
        const ZZSExpr::Node& root = expr.GetNode(expr.Root());
        if (root.code == gCmd::kDiv) {
            // A quotient of 0 is not offered as a long division.
            if (expr.GetValue() == 0)
                return false;
            // Only the values of the root's two sides enter; a subexpression there appears as its
            // result.
            ShuShiTianShuData division(root.left.value, root.right.value, expr.GetValue(), isDone);
            division.HideDigits();
            // If the run ended meanwhile, the choice of blanks may be incomplete, so nothing is
            // stored.
            if (run.IsDone())
                return false;
            division.m_picker.KeepShare(ZZSFillIn::kColumnLayout, Level(type) + 1);
            const std::wstring question = division.GetQuestion();
            return Store(store, question, key, question, division.GetAnswer());
        }
        ZZSFillIn column(expr, true, isDone);
        if (!column.HideDigits(Level(type)))
            return false;
        const std::wstring question = column.GetQuestion();
        return Store(store, question, key, question, column.GetAnswer());
    }
    if (type.TX == 0 && type.TXE == 1) {
        ZZSFillIn line(expr, false, isDone);
        if (!line.HideDigits(Level(type)))
            return false;
        const std::wstring question = line.GetQuestion();
        return Store(store, question + value, key, question, line.GetAnswer());
    }

    // The simplified text is built on a copy and tested before anything changes: two
    // fillings that read the same once simplified ("7＋0" and "7－0") give one problem.
    const ZZSExpr shown = expr.Simplified(run.GetYouHua());
    // Simplifying must leave a correct expression with the same value, because the key and the
    // answer use the value of the original.
    if (!shown.Verify() || shown.GetValue() != expr.GetValue()) {
        SendDiagnostic("ZZSOpeTree", "ZZSOpeTree::Accept", __LINE__, "shown.Verify()");
        return false;
    }
    const std::wstring question = shown.GetExprText() + kEquals;
    // Novelty goes by the simplified text, while the key still holds the operands that were
    // dropped from view.
    return Store(store, question + value, key, question, question + value);
}
