/*
 * Builds a relation such as B+2 for one variable out of typed text, keypad keys and constants.
 * Every key goes through the relation editor, which reports back with events; these fill the
 * message box and switch the OK button. The members for relation and comparison keep what Init
 * gave them until OK passes its checks, so a cancelled dialog leaves them unchanged. Init has to
 * come before the modal run, because the allowed letters decide which keys are usable and what OK
 * demands.
 */
#include "rulerows/lumdar/CZYLSRelationDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string_view>

#include "numkinds/YLS.h"
#include "platform/crindle/CRelationEdit.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rulerows/lumdar/LumdarControls.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kDialogWidth = 250;
constexpr int kDialogHeight = 160;
// ＝ ≠ ＜ ≤ ＞ ≥, the comparison list in the order of their operation codes 8 to 13.
constexpr wchar_t kComparisons[] = L"\uFF1D\u2260\uFF1C\u2264\uFF1E\u2265";
// Captions of the four sign keys; kTyped holds the character each one sends at the same index, so
// both must keep the same order. The key × at index 2 sends "*".
constexpr wchar_t kSigns[] = L"\uFF0B\uFF0D\u00D7\u00F7";
constexpr wchar_t kTyped[] = L"+-*/";

}  // namespace

CZYLSRelationDlg::CZYLSRelationDlg(QWidget* parent) : QDialog(parent) {
    BuildControls();
    OnInitDialog();
}

CZYLSRelationDlg::~CZYLSRelationDlg() = default;

void CZYLSRelationDlg::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_letterLabel = PlaceControl(new QLabel(this), du, Place{8, 12, 12, 10}, IDC_LETTER);
    m_comparison = PlaceControl(new QComboBox(this), du, Place{22, 10, 30, 60}, IDC_COMPARISON);
    for (const wchar_t* c = kComparisons; *c; ++c)
        m_comparison->addItem(Text(std::wstring(1, *c)));
    m_edit = PlaceControl(new CRelationEdit(this), du, Place{56, 8, 186, 16}, IDC_EDIT);
    // Hands the editor its test for constants; OnBnClickedConstant applies the same test to the
    // selected text, so both agree on what a number is.
    m_edit->SetpFun(&YLS::IsNumberText);
    m_edit->InitFont();
    for (int i = 0; i < 8; ++i) {
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        // The keys stand 29 units apart: A starts at 8 and H at 8 + 29 * 7 = 211, ending at 237
        // within the width of 250.
        m_letters[i] = PlaceControl(new QPushButton(Text(std::wstring(1, letter)), this), du,
                                    Place{8 + 29 * i, 32, 26, 14}, IDC_LETTER_A + i);
        connect(m_letters[i], &QPushButton::clicked, this, [this, letter] { OnKey(letter); });
    }
    for (int i = 0; i < 4; ++i) {
        m_signs[i] = PlaceControl(new QPushButton(Text(std::wstring(1, kSigns[i])), this), du,
                                  Place{8 + 29 * i, 52, 26, 14}, IDC_ADD + i);
        const wchar_t typed = kTyped[i];
        connect(m_signs[i], &QPushButton::clicked, this, [this, typed] { OnKey(typed); });
    }
    m_constant = PlaceControl(new QPushButton(Text(L"\u5E38\u91CF"), this), du,  // 常量
                              Place{124, 52, 38, 14}, IDC_CONSTANT);
    connect(m_constant, &QPushButton::clicked, this, [this] { OnBnClickedConstant(); });
    auto* del = PlaceControl(new QPushButton(QStringLiteral("Delete"), this), du,
                             Place{166, 52, 36, 14}, IDC_DELETE);
    connect(del, &QPushButton::clicked, this, [this] { OnKey(CRelationEdit::kBackspace); });
    auto* clear = PlaceControl(new QPushButton(QStringLiteral("Clear"), this), du,
                               Place{206, 52, 36, 14}, IDC_CLEAR);
    connect(clear, &QPushButton::clicked, this, [this] { OnBnClickedClear(); });
    PlaceControl(new QLabel(Text(L"\u6D88\u606F\u63D0\u793A\uFF1A"), this), du,  // 消息提示：
                 Place{8, 74, 60, 8});
    m_message = PlaceControl(new QPlainTextEdit(this), du, Place{8, 84, 234, 44}, IDC_MESSAGE);
    m_message->setReadOnly(true);
    // Created after the editor and the message box. event() takes a non-null m_ok as the sign that
    // both targets of a report exist.
    m_ok = PlaceControl(new QPushButton(Text(lumdar::kSave), this), du, Place{60, 138, 50, 14}, 1);
    auto* cancel =
        PlaceControl(new QPushButton(Text(lumdar::kCancel), this), du, Place{140, 138, 50, 14}, 2);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

void CZYLSRelationDlg::Init(wchar_t letter, wchar_t comparison, const std::wstring& relation,
                            const std::wstring& allowed) {
    m_letter = letter;
    m_cmp = comparison;
    m_relation = relation;
    m_allowed = allowed;
    OnInitDialog();
}

void CZYLSRelationDlg::OnInitDialog() {
    // A letter key is usable only if its letter occurs in m_allowed: with "BD" only the second and
    // the fourth key are enabled.
    for (int i = 0; i < 8; ++i)
        m_letters[i]->setEnabled(m_allowed.find(static_cast<wchar_t>(L'A' + i)) !=
                                 std::wstring::npos);
    const bool any = !m_allowed.empty();
    m_constant->setEnabled(any);
    for (QPushButton* sign : m_signs)
        sign->setEnabled(any);
    // "变量 %c 依赖设置"
    setWindowTitle(
        Text(L"\u53D8\u91CF " + std::wstring(1, m_letter) + L" \u4F9D\u8D56\u8BBE\u7F6E"));
    m_letterLabel->setText(Text(std::wstring(1, m_letter)));
    // A comparison outside the list selects nothing and stays as it is.
    const std::wstring_view list(kComparisons);
    // The position in kComparisons is also the list index, as the list was filled in that order: ≤
    // is found at 3 and selects entry 3.
    const size_t at = list.find(m_cmp);
    m_comparison->setCurrentIndex(at == std::wstring_view::npos ? -1 : static_cast<int>(at));
    m_comparison->setEnabled(false);
    // The allowed letters are set before the text, so the editor already has this variable's
    // letters when the relation arrives.
    m_edit->SetCanSyms(m_allowed);
    m_edit->setText(Text(m_relation));
    m_edit->setFocus();
}

// The click moved the focus to the key, so it is given back to the editor and the user can go on
// typing.
void CZYLSRelationDlg::OnKey(wchar_t c) {
    m_edit->OnChar(c);
    m_edit->setFocus();
}

void CZYLSRelationDlg::OnBnClickedClear() {
    m_edit->clear();
    m_edit->setFocus();
}

void CZYLSRelationDlg::OnBnClickedConstant() {
    YLS value;
    // A selected number becomes the starting value, so a constant in the relation can be edited in
    // place. With no selection, or one that is not a number, the value dialog starts from a
    // default YLS.
    if (m_edit->hasSelectedText()) {
        const std::wstring selected = m_edit->selectedText().toStdWString();
        if (YLS::IsNumberText(selected))
            value.Parse(selected);
    }
    CZYLSValueDlg dlg(this);
    dlg.Init(value);
    if (plat::RunModal(dlg) == plat::IDCANCEL)
        return;
    // If Generate or GetText throws an int, ReplaceSel is not reached and the relation stays as it
    // was; the user gets a notice instead.
    try {
        dlg.Generate(value);
        m_edit->ReplaceSel(value.GetText());
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
    m_edit->setFocus();
}

void CZYLSRelationDlg::OnBnClickedOk() {
    const std::wstring relation = m_edit->Text();
    if (!m_allowed.empty()) {
        // One allowed letter anywhere is enough: with "BC" allowed, 2*B passes while 2+3 and an
        // empty relation are refused. Other letters are not looked for here.
        if (relation.find_first_of(m_allowed) == std::wstring::npos) {
            // 至少需要依赖一个符号！
            SendUserNotice(L"\u81F3\u5C11\u9700\u8981\u4F9D\u8D56\u4E00\u4E2A\u7B26\u53F7\uFF01");
            return;
        }
        m_relation = relation;
    } else {
        // Without allowed letters there is nothing to depend on, so any text in the editor is
        // dropped.
        m_relation.clear();
    }
    const int selected = m_comparison->currentIndex();
    // With no selection the current text is empty and front() would have no character to return;
    // m_cmp then keeps the value from Init.
    if (selected >= 0)
        m_cmp = m_comparison->currentText().toStdWString().front();
    done(plat::IDOK);
}

void CZYLSRelationDlg::reject() {
    done(plat::IDCANCEL);
}

// Reports that arrive while BuildControls is still running, before m_ok is set, go to the base
// class like other events. Later ones are consumed here: a message replaces the text shown, and a
// state of 0 enables OK while any other value disables it.
bool CZYLSRelationDlg::event(QEvent* e) {
    if (e->type() != kRelationEditEvent || !m_ok)
        return QDialog::event(e);
    const auto* report = static_cast<RelationEditEvent*>(e);
    if (report->Code() == RelationEditEvent::kMessage)
        m_message->setPlainText(Text(report->Text()));
    else if (report->Code() == RelationEditEvent::kState)
        m_ok->setEnabled(report->Value() == 0);
    return true;
}
