/*
 * Keeps a formula line in the editor's own signs and tells the parent widget about each change. A
 * text change first goes through Normalized, then the parent receives the hint and the text as two
 * events. Validity needs both the grammar's free function CheckValid and the caller's test for
 * constants to agree. Merging puts « and » around the selection, or takes them off again, and
 * CheckMerge decides which of the two DoMerge does.
 */
#include "platform/crindle/CFormulaRichEdit.h"

#include <QCoreApplication>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/crindle/CRelationEdit.h"
#include "platform/crindle/FormulaGrammar.h"

namespace {

constexpr wchar_t kMergeOpen = L'\u00AB';   // «
constexpr wchar_t kMergeClose = L'\u00BB';  // »

// 算式格式设置错误！
const wchar_t kMalformed[] = L"\u7B97\u5F0F\u683C\u5F0F\u8BBE\u7F6E\u9519\u8BEF\uFF01";

// '&' and '/' belong to a constant, so a text such as 3&1/2 reaches the test in one piece.
bool IsConstantChar(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'.' || c == L'&' || c == L'/';
}

// The editor's sign for a character of a text that was pasted or set: '/' is kept.
wchar_t Mapped(wchar_t c) {
    switch (c) {
        case L'+':
            return L'\uFF0B';  // ＋
        case L'-':
            return L'\uFF0D';  // －
        case L'*':
            return L'\u00D7';  // ×
        case L'=':
            return L'\uFF1D';  // ＝
        case L'\uFF08':
            return L'(';  // （
        case L'\uFF09':
            return L')';  // ）
        default:
            break;
    }
    // Only a to h change; other letters stay for the checks to judge. No result of this function
    // is itself mapped further, so normalizing a text twice changes nothing more.
    if (c >= L'a' && c <= L'h')
        return static_cast<wchar_t>(c - L'a' + L'A');
    return c;
}

// The character that a typed character becomes; 0 when it is refused.
wchar_t TypedSign(wchar_t c) {
    // Has to come before Mapped, which would keep the '/' as part of a constant.
    if (c == L'/')
        return L'\u00F7';  // ÷
    c = Mapped(c);
    // Looked up after the mapping, so a typed 'a' is taken as 'A' and '*' as ×. The merge marks
    // and '&' are not in the list and are refused.
    constexpr std::wstring_view kTaken = L"ABCDEFGH0123456789.()[]{}\uFF0B\uFF0D\u00D7\u00F7\uFF1D";
    return kTaken.find(c) != std::wstring_view::npos ? c : 0;
}

}  // namespace

CFormulaRichEdit::CFormulaRichEdit(QWidget* parent) : CSignEdit(parent) {
    // OnEnChange sets the text itself, which emits textChanged again. The flag stops that inner
    // signal from starting a second round and sending the parent's events twice.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_bFormatting)
            OnEnChange();
    });
}

CFormulaRichEdit::~CFormulaRichEdit() = default;

// Until a test is set, RefusedConstant refuses every constant, so a formula with a number in it is
// not valid.
void CFormulaRichEdit::SetpFun(ConstantTest test) {
    m_test = std::move(test);
}

std::wstring CFormulaRichEdit::Normalized(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out)
        c = Mapped(c);
    return out;
}

void CFormulaRichEdit::OnEnChange() {
    const std::wstring now = Text();
    const std::wstring formatted = Normalized(now);
    if (formatted != now) {
        // One character for one: the cursor and the selection keep their places.
        const int cursor = cursorPosition();
        const int start = selectionStart();
        const int length = static_cast<int>(selectedText().size());
        m_bFormatting = true;
        setText(QString::fromStdWString(formatted));
        m_bFormatting = false;
        // setText drops the selection and moves the cursor to the end, so the places read before
        // it are put back. selectionStart() is -1 when nothing is selected.
        if (start >= 0 && length > 0)
            setSelection(start, length);
        else
            setCursorPosition(cursor);
    }
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // sendEvent delivers before it returns, so events on the stack are enough, and the parent has
    // the hint by the time the text arrives. Both are built from the normalized text.
    RelationEditEvent hint(RelationEditEvent::kMessage, Hint(), 0);
    QCoreApplication::sendEvent(parent, &hint);
    RelationEditEvent changed(RelationEditEvent::kText, Text(), 0);
    QCoreApplication::sendEvent(parent, &changed);
}

// Cuts out each longest run of constant characters and returns the first that the test turns down:
// in A＋12.5×B only 12.5 is tested. A run is never empty, so an empty result means that nothing was
// refused.
std::wstring CFormulaRichEdit::RefusedConstant(const std::wstring& text) const {
    for (size_t i = 0; i < text.size();) {
        if (!IsConstantChar(text[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && IsConstantChar(text[end]))
            ++end;
        const std::wstring constant = text.substr(i, end - i);
        if (!m_test || !m_test(constant))
            return constant;
        i = end;
    }
    return {};
}

int CFormulaRichEdit::CheckValid() const {
    const std::wstring text = Text();
    // The leading :: is needed, since the member of the same name hides the grammar's function. An
    // empty result from that function counts as valid.
    return ::CheckValid(text).empty() && RefusedConstant(text).empty() ? 1 : 0;
}

std::wstring CFormulaRichEdit::Hint() const {
    const std::wstring text = Text();
    if (text.empty())
        return {};
    // Constants are looked at before the grammar, so a refused one is named even when the formula
    // is malformed as well.
    const std::wstring constant = RefusedConstant(text);
    if (!constant.empty())
        return ConstantRefused(constant);
    return ::CheckValid(text).empty() ? std::wstring() : kMalformed;
}

CFormulaRichEdit::MergeState CFormulaRichEdit::CheckMerge() const {
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    if (start < 0 || length == 0)
        return kNoMerge;
    const std::wstring text = Text();
    const size_t from = static_cast<size_t>(start);
    const size_t to = from + static_cast<size_t>(length);  // one past the selection
    // The merged parts: each « with its ».
    std::vector<size_t> open;
    // The stack pairs nested marks from the inside out, and a » without an open « is ignored. In
    // «A＋B»×C the pair is at 0 and 4, so selecting 0 to 5 (with the marks) or 1 to 4 (without) can
    // be split.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kMergeOpen) {
            open.push_back(i);
        } else if (text[i] == kMergeClose && !open.empty()) {
            const size_t o = open.back();
            open.pop_back();
            if ((o == from && i + 1 == to) || (o + 1 == from && i == to))
                return kCanSplit;
        }
    }
    const std::wstring part = text.substr(from, to - from);
    // A selection that holds a mark without matching a pair is turned down, so merging cannot make
    // pairs that cross.
    if (part.find_first_of(L"\u00AB\u00BB") != std::wstring::npos)
        return kNoMerge;
    // The grammar judges a trial copy with the marks in place; the editor's text is not touched.
    const std::wstring merged =
        text.substr(0, from) + kMergeOpen + part + kMergeClose + text.substr(to);
    return ::CheckValid(merged).empty() ? kCanMerge : kNoMerge;
}

void CFormulaRichEdit::DoMerge() {
    const MergeState state = CheckMerge();
    if (state == kNoMerge)
        return;
    const std::wstring text = Text();
    const int start = selectionStart();
    const int length = static_cast<int>(selectedText().size());
    if (state == kCanMerge) {
        const std::wstring part = text.substr(start, length);
        // The new part stays selected with its two marks, so a second call splits it again.
        ReplaceAll(
            text.substr(0, start) + kMergeOpen + part + kMergeClose + text.substr(start + length),
            start, length + 2);
        return;
    }
    // The selection is the merged part with its marks or without them.
    const bool withMarks = text[start] == kMergeOpen;
    const int open = withMarks ? start : start - 1;
    const int close = withMarks ? start + length - 1 : start + length;
    std::wstring split = text;
    // The closing mark goes first; erasing the opening one would move it one place to the left.
    split.erase(close, 1);
    split.erase(open, 1);
    ReplaceAll(split, open, close - open - 1);
}

void CFormulaRichEdit::ReplaceAll(const std::wstring& text, int from, int length) {
    // Selecting and inserting keeps the change as an edit that can be undone, whereas setText
    // would clear the undo history. The insertion runs OnEnChange, so the selection is set only
    // after it.
    selectAll();
    insert(QString::fromStdWString(text));
    setSelection(from, length);
}

wchar_t CFormulaRichEdit::Typed(wchar_t c) const {
    return TypedSign(c);
}
