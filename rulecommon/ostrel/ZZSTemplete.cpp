// The one-line integer templates: "ZZSTemplete" and "ZZSTianShuTemplete".
#include <vector>

#include "page/model/CellBaseData.h"
#include "page/paint/CDC.h"
#include "rulecommon/ostrel/CellPieces.h"
#include "rulecommon/ostrel/ZZSTempletes.h"

namespace {

constexpr wchar_t kBox = L'\u25A1';  // □

// The left operand is taken by value, so a temporary such as the index pieces is moved in rather
// than copied, and the pieces of the right operand follow it in their order.
std::vector<Piece> operator+(std::vector<Piece> first, const std::vector<Piece>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The text against the other: shared parts plain, the differing part in the answer style.
std::vector<Piece> DiffPieces(CellBaseTemplete& templete, std::wstring text, std::wstring other) {
    std::vector<std::wstring> parts;
    // The parts are read as alternating, with shared text at even indices and differing text at
    // odd ones. For "25＋37＝62" against "25＋37＝" the shared part is "25＋37＝" and the differing part
    // "62".
    templete.GetDiffStr(text, other, parts);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < parts.size(); ++i) {
        // An empty part gives no piece but still uses up its index, so the even and odd meaning
        // holds for the parts after it.
        if (!parts[i].empty())
            pieces.push_back({parts[i], i % 2 ? PieceStyle::kAnswerBold : PieceStyle::kPlain});
    }
    return pieces;
}

// The question cut at every box: each box a piece of its own in the answer style.
std::vector<Piece> QuestionBoxPieces(const std::wstring& question) {
    std::vector<Piece> pieces;
    // Collects plain characters until a box or the end of the text closes the run. "2□＋37＝6□"
    // becomes "2", "□", "＋37＝6", "□".
    std::wstring run;
    for (wchar_t c : question) {
        if (c != kBox) {
            run += c;
            continue;
        }
        // Two boxes in a row, or a box at the start, leave the run empty, and no empty piece is
        // added.
        if (!run.empty())
            pieces.push_back({run, PieceStyle::kPlain});
        run.clear();
        pieces.push_back({std::wstring(1, c), PieceStyle::kAnswer});
    }
    if (!run.empty())
        pieces.push_back({run, PieceStyle::kPlain});
    return pieces;
}

// The answer with each character at a box of the question as a piece in the answer style.
std::vector<Piece> AnswerBoxPieces(const std::wstring& answer, const std::wstring& question) {
    std::vector<Piece> pieces;
    std::wstring run;
    for (size_t i = 0; i < answer.size(); ++i) {
        // Question and answer are matched by position, so each box must stand for exactly one
        // character. With "2□" the 5 of "25" is cut out. The length test comes first because the
        // answer may be longer than the question; its surplus characters stay plain.
        if (i >= question.size() || question[i] != kBox) {
            run += answer[i];
            continue;
        }
        if (!run.empty())
            pieces.push_back({run, PieceStyle::kPlain});
        run.clear();
        pieces.push_back({std::wstring(1, answer[i]), PieceStyle::kAnswer});
    }
    if (!run.empty())
        pieces.push_back({run, PieceStyle::kPlain});
    return pieces;
}

// Draws the pieces at the cell's text position, on the highlight background when highlighted.
void DrawLine(CellBaseTemplete& templete, CDC* dc, CRect* rect, CellBaseData* cell, CellLook& look,
              const std::vector<Piece>& pieces) {
    const int saved = dc->SaveDC();
    // The background goes first, since filling it later would cover the text.
    look.FillBackground(dc, *rect);
    const CRect position = templete.CalcTextPos(cell, rect);
    DrawPieces(dc, look, pieces, position.left, position.top, rect->right);
    dc->RestoreDC(saved);
}

}  // namespace

// ---- ZZSTemplete

ZZSTemplete::ZZSTemplete() {
    m_TempleteName = L"ZZSTemplete";
}

ZZSTemplete::ZZSTemplete(const ZZSTemplete& other) = default;
ZZSTemplete::~ZZSTemplete() = default;

void ZZSTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                    CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellLook look(cell);
    const std::wstring question = cell->GetTimu(0), answer = cell->GetDaan(0);
    // Each side is measured with the styles it is drawn in, so the width of bold parts is counted
    // and the two sizes may differ.
    questionSize = MeasurePieces(dc, look, IndexPieces(look) + DiffPieces(*this, question, answer));
    answerSize = MeasurePieces(dc, look, IndexPieces(look) + DiffPieces(*this, answer, question));
}

void ZZSTemplete::DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int selected,
                            int current) {
    if (!dc || !rect || !cell)
        return;
    CellLook look(cell);
    // The highlight must be set before DrawLine, which fills the background from the look.
    look.SetHighlight(*this, dc, selected, current);
    const std::wstring question = cell->GetTimu(0), answer = cell->GetDaan(0);
    // The text to be shown is the first argument, as only its own parts become pieces.
    const std::vector<Piece> shown = look.ShowsQuestion() ? DiffPieces(*this, question, answer)
                                                          : DiffPieces(*this, answer, question);
    DrawLine(*this, dc, rect, cell, look, IndexPieces(look) + shown);
}

// ---- ZZSTianShuTemplete

ZZSTianShuTemplete::ZZSTianShuTemplete() {
    m_TempleteName = L"ZZSTianShuTemplete";
}

ZZSTianShuTemplete::ZZSTianShuTemplete(const ZZSTianShuTemplete& other) = default;
ZZSTianShuTemplete::~ZZSTianShuTemplete() = default;

void ZZSTianShuTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                           CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellLook look(cell);
    questionSize = MeasurePieces(
        dc, look, IndexPieces(look) + std::vector<Piece>{{cell->GetTimu(0), PieceStyle::kPlain}});
    // The answer is not measured by itself: sharing the question's size keeps the cell unchanged
    // when the shown side switches.
    answerSize = questionSize;
}

void ZZSTianShuTemplete::DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int selected,
                                   int current) {
    if (!dc || !rect || !cell)
        return;
    CellLook look(cell);
    look.SetHighlight(*this, dc, selected, current);
    const std::wstring question = cell->GetTimu(0);
    // The question is needed on both sides, because only it tells where the boxes are.
    const std::vector<Piece> shown = look.ShowsQuestion()
                                         ? QuestionBoxPieces(question)
                                         : AnswerBoxPieces(cell->GetDaan(0), question);
    DrawLine(*this, dc, rect, cell, look, IndexPieces(look) + shown);
}
