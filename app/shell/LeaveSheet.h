#pragma once
// Leaving the sheet of problems without its widgets: before the window closes, a sheet whose
// data blocks changed since it was last kept as a set asks kUnsavedText (caption
// kUnsavedCaption, Yes / No / Cancel):
//   Yes     the sheet is kept as "保存题目" keeps it (the save: its naming, the overwrite
//           question, the store); then it may be left. A naming cancelled, a name refused, an
//           overwrite declined or a store that fails keeps the sheet: nothing is lost.
//   No      the sheet goes unsaved; it may be left.
//   Cancel  the sheet stays (so does a box nobody could answer).
// A sheet without a data block, or one unchanged since it was kept, is left without a question.
//
// "Kept" is the baseline: the text of the sheet's data blocks
// (CellDataAllSet::GenerateDataText, empty without a data block) taken when "保存题目" stored the
// sheet or a saved set was opened onto the page (Kept); a later text that differs from it is a
// change. Every change of the data blocks (problems generated or added, cells edited, deleted
// or shuffled, sections, blocks moved or deleted) changes that text; a change undone is none.
// The baseline starts empty: the empty sheet of the start.
//
// Threads: UI thread.
#include <functional>
#include <string>

class LeaveSheet {
public:
    static constexpr const wchar_t* kUnsavedText = L"是否 保存 已生成的题目？";
    static constexpr const wchar_t* kUnsavedCaption = L"保存确认!!";

    enum class Outcome {
        kUnchanged,  // nothing to ask: leave
        kSaved,      // Yes, and kept: leave
        kDiscarded,  // No: leave
        kStayed,     // Cancel, or Yes without the sheet kept: stay
    };

    // save: keeps the sheet as "保存题目" does, which hands the text of what it stored to Kept;
    // true only when the store kept it.
    explicit LeaveSheet(std::function<bool()> save);

    // The sheet whose data-block text this is was kept: it becomes the baseline.
    void Kept(std::string sheetText);
    // True when the sheet holds a data block (a text) that differs from the baseline.
    bool Modified(const std::string& sheetText) const;
    // Asks when the sheet (its data-block text now) is modified, and keeps it on Yes.
    Outcome Leave(const std::string& sheetText);
    // Leave, true unless the sheet stays.
    bool MayLeave(const std::string& sheetText) { return Leave(sheetText) != Outcome::kStayed; }

private:
    std::function<bool()> save_;
    std::string baseline_;
};
