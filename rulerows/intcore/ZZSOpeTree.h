#pragma once
// ZZSOpeTree: the integer rule's operation tree, tied to the run that owns it (iZZSRun), and
// its acceptance: the problem texts of the layout the rule head's problem type asks for, the
// duplicate test and the push into the problem store.
//
// Layouts (TiType: column form TX, fill form TXE):
// - TX 0 / TXE 1: one line with digits to fill in (ZZSFillIn, layout 4); the question is the
//   expression with blanks "＝" the result with blanks, the answer the plain text.
// - TX 1 / TXE 1: column with digits to fill in: a division as a long division
//   (ShuShiTianShuData), anything else in the column layout of ZZSFillIn (layout 6); the
//   answer is the same layout with every digit.
// - otherwise plain: question "expression＝", answer "expression＝value", the result
//   simplification switches applied to both.
// The duplicate key is the expression's key + "＝" + value + ";" (ZZSExpr.h).
//
// A problem is new when its shown question (simplified, or with its blanks) has not been
// seen with its value before; the test is made before anything of the tree changes, so the
// search goes on from the same filling. Before a problem is stored its arithmetic is checked
// once more from the numbers it shows; a filling that does not add up is never stored.
#include <string>
#include <vector>

#include "rulerows/intcore/iTreeZSOpe.h"

class RHData;
class SaveData;
class TiType;

// What the integer rule's trees use of the run that owns them. Implemented by the run data.
class iZZSRun {
public:
    virtual const std::vector<ZZSCoreRow>& GetRows() const = 0;
    virtual const ZSRange& GetFinalRange() const = 0;
    virtual const YouHuaSt& GetYouHua() const = 0;
    // Stopped, finished, or no new problem for too long.
    virtual bool IsDone() = 0;
    virtual SaveData& GetStore() = 0;
    virtual const TiType& GetTiType() const = 0;

protected:
    ~iZZSRun() = default;
};

class ZZSOpeTree : public iTreeZSOpe {
public:
    ZZSOpeTree(iZZSRun& run, const std::vector<int>& sequence);

    const ZZSCoreRow& GetRow(int index) const override;
    bool IsDone() override { return m_run.IsDone(); }
    bool IsTried(const std::wstring& text) override;
    void MarkTried(const std::wstring& text) override;
    const ZSRange& GetFinalRange() const override { return m_run.GetFinalRange(); }
    bool Accept() override;
    void MarkValueTried() override;
    const YouHuaSt& GetYouHua() const override { return m_run.GetYouHua(); }

    // The acceptance of a given filled expression (Accept applies it to the tree's).
    static bool AcceptExpr(iZZSRun& run, const ZZSExpr& expr);

private:
    iZZSRun& m_run;
};
