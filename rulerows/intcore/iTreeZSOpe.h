#pragma once
// iTreeZSOpe: the operation tree of one integer expression. Each operation is one step taken
// from an operation row (ZZSCoreRow); an operand that is not a subexpression is a plain
// integer. A tree is built from a sequence of row indices (the in-order reading of the
// expression), takes every shape of that sequence in turn, and fills a shape with numbers
// that satisfy every row's ranges and the final-result range, handing each filling to the
// rule's acceptance.
//
// Shapes: every binary tree whose in-order reading is the sequence. Shape 0 of the cycle is
// the usual left-to-right, precedence-respecting reading (the operation of the lowest
// precedence class, the last of equal ones, at the root), the only shape without brackets;
// NextShape walks a fixed cycle through all of them (the Catalan number of the steps).
//
// Bracket signature: the brackets that the shape's text needs, "(" 1, "[" 16, "{" 256,
// "〖" 4096 each (see ZZSExpr.h for where brackets go).
//
// Filling (FillNumbers): the ranges are narrowed by interval arithmetic from the leaves up (an
// operand range also by its subexpression's result range);
// then the values of the root range are walked in random order; a value is split top-down
// into operands (AssignValue), and further fillings of the same value are found by walking
// the right operands of the nodes in reverse breadth-first order (NextSolution). Values of a
// shape that give nothing new, and shapes that cannot be filled, are remembered through
// MarkValueTried and MarkTried.
//
// The eight operations below tie a tree to the run that owns it; each rule's tree implements
// them. A tree is private to one worker; the integer 713055 (an empty range) ends one shape
// or one value and never leaves FillNumbers.
//
// The walks poll on every candidate whether the run is done, and a candidate (one division,
// one subtraction) costs about what asking the run costs: they ask IsDone through the tree's
// gate (PollGate.h), so a walk ends at most PollGate::kStride polls after the run is done. A
// candidate range with a digit filter may step over many rejected values before it gives one:
// its walks ask IsDone themselves on the way (ZSRange::WalkStop).
#include <cstdint>
#include <string>
#include <vector>

#include "numkinds/ZSRange.h"
#include "rulecommon/engine/PollGate.h"
#include "rulerows/intcore/ZZSExpr.h"

class YouHuaSt;
class ZZSCoreRow;

class iTreeZSOpe {
public:
    struct Node {
        int ope = -1;  // operation row index
        int code = 0;  // the row's operation code
        ZSRange leftCand;
        ZSRange rightCand;
        int left = 0;            // plain left operand, or the value handed to the left child
        int right = 0;           // likewise on the right
        int lastRight = 0;       // the right operand of the last filling that succeeded here
        int walkStart = 0;       // the right operand where this node's walk of solutions began
        bool exhausted = false;  // the walk came round
        int value = 0;
        ZSRange leftRange;    // "DL" (plain) or "ML" (subexpression)
        ZSRange rightRange;   // "DR" or "MR"
        ZSRange resultRange;  // "MV", narrowed
        Node* pLeft = nullptr;
        Node* pRight = nullptr;
        Node* pParent = nullptr;
        Node* pNextLO = nullptr;  // breadth-first ring
        Node* pPrevLO = nullptr;
    };

    // The largest number of steps a tree takes.
    static constexpr int kMaxSteps = 10;

    // The tree of the sequence (row indices) in shape 0; codes holds each row's operation
    // code, by row index. An empty sequence gives a single leaf: an expression that is one
    // number of the final-result range (one shape, shape text "#", no brackets; its filling
    // walks the final-result range, and ToExpr gives an empty expression: LeafValue holds the
    // number). Only a rule that asks for it builds one; the integer rule never draws an
    // empty sequence. A sequence longer than kMaxSteps gives an empty tree.
    iTreeZSOpe(const std::vector<int>& sequence, const std::vector<int>& codes);
    virtual ~iTreeZSOpe() = default;
    iTreeZSOpe(const iTreeZSOpe&) = delete;
    iTreeZSOpe& operator=(const iTreeZSOpe&) = delete;

    // ---- what a tree asks of its run
    // The operation row of that index.
    virtual const ZZSCoreRow& GetRow(int index) const = 0;
    // The run is done (stopped, finished or exhausted).
    virtual bool IsDone() = 0;
    // The text is in the run's tried-shape set.
    virtual bool IsTried(const std::wstring& text) = 0;
    // Adds the text to that set.
    virtual void MarkTried(const std::wstring& text) = 0;
    // The final-result range of the run.
    virtual const ZSRange& GetFinalRange() const = 0;
    // Builds the problem of the current filling and stores it if new; true when stored.
    virtual bool Accept() = 0;
    // The current root value of the current shape gives nothing new.
    virtual void MarkValueTried() = 0;
    // The run's result simplification switches.
    virtual const YouHuaSt& GetYouHua() const = 0;

    // ---- shapes
    bool Empty() const { return m_nodes.empty() && !m_leaf; }
    // The tree is a single leaf (built from an empty sequence).
    bool IsLeaf() const { return m_leaf; }
    // The leaf's number in the current filling.
    int LeafValue() const { return m_leafValue; }
    // The number of shapes of the sequence.
    uint64_t GetShapeCount() const;
    // The next shape of the cycle (after the last comes shape 0).
    void NextShape();
    // The shape at that position of the cycle (modulo the count).
    void SetShape(uint64_t index);
    uint64_t GetShapeIndex() const { return m_shape; }
    int GetBracketSignature() const;
    // Each operation as "#%d@" with its row index, operands in order, brackets as the
    // problem text has them; no numbers.
    std::wstring GetShapeText() const;
    // Links the nodes breadth first (left before right) in a ring through pNextLO / pPrevLO.
    void LinkLevelOrder();

    // Visits the shapes from a random one, and fills each whose bracket signature is the
    // wanted one until a problem is accepted: true then, or when the run is done; false when
    // no shape gave a new problem. Integers thrown by one shape's attempt end that attempt
    // (counted in FailedAttempts) and the visit goes on.
    bool TryShapes(int signature);
    // Fills the current shape: true when a problem was accepted.
    bool FillNumbers();

    // The current filling as an expression value.
    ZZSExpr ToExpr() const;

    Node* Root() const { return m_root; }
    int FailedAttempts() const { return m_failedAttempts; }

protected:
    // The shape text computed by the last FillNumbers (its tried-set texts start with it).
    const std::wstring& CurrentShapeText() const { return m_shapeText; }

private:
    // A poll of the walks: IsDone, asked through the gate.
    bool Over() {
        return m_poll.Over([this] { return IsDone(); });
    }
    // A value is marked tried only when its walk went to its end: a walk that ended because the
    // run is done (asked here without the gate) may have left solutions unseen, and the run's
    // store goes on into a later run of the same engine (a group's sub-engine asked for more).
    void MarkWalkedValueTried() {
        if (!IsDone())
            MarkValueTried();
    }
    // What the candidate ranges' walks ask while they step over rejected values: IsDone.
    ZSRange::WalkStop WalkStop() {
        return {[](void* tree) { return static_cast<iTreeZSOpe*>(tree)->IsDone(); }, this};
    }

    Node* Build(int lo, int hi, uint64_t rank, Node* parent);
    uint64_t Rank(const Node* node, int lo, int hi) const;
    int FirstRoot(int lo, int hi) const;
    Node* BuildFirst(int lo, int hi, Node* parent);

    void NarrowRanges(Node* node);
    // The node's operand candidates for its value; false when there are none.
    bool OperandCandidates(Node* node);
    bool SolveLeft(Node* node, int right, int& left);
    bool TrySolve(Node* node, int right);
    bool AssignValue(Node* node, int value);
    bool NextSolution(Node* start, Node* stop);
    bool FillLeaf();

    std::vector<Node> m_nodes;   // by sequence position; links never move them
    std::vector<int> m_classes;  // precedence class by sequence position
    Node* m_root = nullptr;
    uint64_t m_shape = 0;      // position in the cycle
    uint64_t m_firstRank = 0;  // rank of shape 0 among the shapes
    std::wstring m_shapeText;
    int m_failedAttempts = 0;
    bool m_leaf = false;  // built from an empty sequence
    int m_leafValue = 0;
    PollGate m_poll;
};
