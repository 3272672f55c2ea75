/*
 * Checks a typed relation in one pass from left to right, expecting operands and signs in turn and
 * stopping at the first error. Typed maps a single character to its accepted form, while Check
 * judges the whole text against the allowed letters and the constant check. Report runs Check
 * whenever the text or the letters change and sends the parent the outcome.
 */
#include "platform/crindle/CRelationEdit.h"

#include <QCoreApplication>
#include <cwctype>
#include <string_view>
#include <utility>

namespace {

constexpr wchar_t kSigns[] = L"\uFF0B\uFF0D\u00D7\u00F7";  // ＋ － × ÷
// Same order as kSigns: '*' at index 2 here becomes × at index 2 there.
constexpr wchar_t kTyped[] = L"+-*/";

bool IsSign(wchar_t c) {
    return std::wstring_view(kSigns).find(c) != std::wstring_view::npos;
}

bool IsConstantChar(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'.' || c == L'&' || c == L'/' || c == L':';
}

// 缺少运算数
const wchar_t kMissingOperand[] = L"\u7F3A\u5C11\u8FD0\u7B97\u6570";
// 缺少运算符号
const wchar_t kMissingSign[] = L"\u7F3A\u5C11\u8FD0\u7B97\u7B26\u53F7";

// "不能依赖变量 X"
std::wstring LetterRefused(wchar_t letter) {
    return L"\u4E0D\u80FD\u4F9D\u8D56\u53D8\u91CF " + std::wstring(1, letter);
}
// "无法识别的字符 x"
std::wstring UnknownChar(wchar_t c) {
    return L"\u65E0\u6CD5\u8BC6\u522B\u7684\u5B57\u7B26 " + std::wstring(1, c);
}

}  // namespace

CRelationEdit::CRelationEdit(QWidget* parent) : CSignEdit(parent) {
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::textChanged, this, [this] { Report(); });
}

CRelationEdit::~CRelationEdit() = default;

// Sends no report, so a new check function shows only at the next change of text or letters.
void CRelationEdit::SetpFun(CheckFunction check) {
    m_check = std::move(check);
}

void CRelationEdit::SetCanSyms(const std::wstring& letters) {
    m_letters = letters;
    Report();
}

wchar_t CRelationEdit::Typed(wchar_t c) const {
    const size_t typed = std::wstring_view(kTyped).find(c);
    if (typed != std::wstring_view::npos)
        c = kSigns[typed];
    c = static_cast<wchar_t>(std::towupper(c));
    const bool letter = c >= L'A' && c <= L'Z' && m_letters.find(c) != std::wstring::npos;
    return letter || IsSign(c) || (c >= L'0' && c <= L'9') || c == L'.' ? c : 0;
}

// An empty result means no error, as for empty text. "A＋" ends still wanting an operand; "AB"
// lacks a sign at B.
std::wstring CRelationEdit::Check() const {
    const std::wstring text = Text();
    bool wantOperand = true;
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (IsSign(c)) {
            if (wantOperand)
                return kMissingOperand;
            wantOperand = true;
            ++i;
            continue;
        }
        if (!wantOperand)
            return kMissingSign;
        if (IsConstantChar(c)) {
            // The whole run goes to m_check as one constant, so "1&2/3" is judged once; with no
            // function set, every constant is refused.
            size_t end = i;
            while (end < text.size() && IsConstantChar(text[end]))
                ++end;
            const std::wstring constant = text.substr(i, end - i);
            if (!m_check || !m_check(constant))
                return ConstantRefused(constant);
            i = end;
        } else if (c >= L'A' && c <= L'Z') {
            if (m_letters.find(c) == std::wstring::npos)
                return LetterRefused(c);
            ++i;
        } else {
            return UnknownChar(c);
        }
        wantOperand = false;
    }
    if (wantOperand && !text.empty())
        return kMissingOperand;
    return {};
}

void CRelationEdit::Report() {
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const std::wstring wrong = Check();
    // Sent even when empty, so the parent also learns that an earlier error is gone.
    RelationEditEvent message(RelationEditEvent::kMessage, wrong, 0);
    QCoreApplication::sendEvent(parent, &message);
    RelationEditEvent state(RelationEditEvent::kState, {}, wrong.empty() ? 0 : 1);
    QCoreApplication::sendEvent(parent, &state);
}
