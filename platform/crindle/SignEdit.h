#pragma once
// CSignEdit: the one-line editor of typed signs that the relation editor (CRelationEdit.h) and
// the formula editor (CFormulaRichEdit.h) are. A character reaches it typed or from a keypad
// (OnChar): backspace (8) deletes the selection or the character before the cursor; any other
// character is what the editor's Typed makes of it, and refused when that is 0. Longer texts
// come in as replaced text (ReplaceSel). Keys that are no printable character (moving,
// selecting, deleting, undo, the clipboard) work as in any line editor.
//
// User-interface thread only.
#include <QLineEdit>
#include <string>

class CSignEdit : public QLineEdit {
public:
    static constexpr wchar_t kBackspace = 8;

    ~CSignEdit() override;
    // The editor's own font: the dialog's, larger.
    void InitFont();
    // Takes one character as described above; false when it was refused.
    bool OnChar(wchar_t c);
    // Replaces the selection (or inserts at the cursor) with the text; undoable.
    void ReplaceSel(const std::wstring& text);
    std::wstring Text() const { return text().toStdWString(); }

protected:
    explicit CSignEdit(QWidget* parent);
    // The sign the typed character is written as; 0 refuses it.
    virtual wchar_t Typed(wchar_t c) const = 0;
    void keyPressEvent(QKeyEvent* event) override;
    // "常量 x 有误": the message for a constant that the editor's test refuses.
    static std::wstring ConstantRefused(const std::wstring& constant);
};
