/*
 * A rule panel that edits a formula with one settings row per letter, and turns both into rule
 * text and back. Edits arrive as events: a text report from the editor is copied into
 * m_Core.m_strFormula, then UpdateRows shows the rows whose letters the formula uses and
 * LayoutLower shifts the controls beneath them. The keypad acts on the same editor. The row
 * widgets hold the current settings, so GenerateStr and SettingsStr read them back into m_Core
 * before writing it out.
 */
#include "rules/oskeld/panel/FormulaDlg.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "numkinds/YLS.h"
#include "platform/crindle/CFormulaRichEdit.h"
#include "platform/crindle/CRelationEdit.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/ostrel/CYouHua.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/lumdar/CFormulaRow.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rules/oskeld/core/FormulaLetters.h"
#include "rules/oskeld/engine/FormulaEngine.h"

namespace {

// 算式格式设置错误！
const wchar_t kMalformed[] = L"\u7B97\u5F0F\u683C\u5F0F\u8BBE\u7F6E\u9519\u8BEF\uFF01";
const wchar_t kMerge[] = L"\u5408";  // 合
const wchar_t kSplit[] = L"\u5206";  // 分

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// Positions of dialog 7301 (482 x 72 dialog units), in dialog units.
constexpr int kDialogWidth = 482;
constexpr int kDialogHeight = 72;
constexpr DialogPlace kEditor{8, 6, 330, 16};
// Its y is the border LayoutLower works from: the keypad, hint and bottom line start at 32, 50 and
// 66 and move with it, while the editor at 6 stays.
constexpr DialogPlace kRowsBottom{6, 26, 470, 1};
constexpr DialogPlace kHint{8, 50, 330, 12};
constexpr DialogPlace kYouHua{346, 32, 110, 14};
constexpr DialogPlace kLineBottom{6, 66, 470, 1};
constexpr int kKeyTop = 32;  // the keypad's row
constexpr int kKeyHeight = 14;
constexpr int kRowIndent = 8;   // pixels a row sits left of the editor
constexpr int kRowGap = 2;      // pixels between the editor and the first row
constexpr int kBottomGap = 10;  // pixels between the last row (or the editor) and line 8058

// The keypad: id, caption, left, width (dialog units), and the character it types (0: its own
// command).
struct Key {
    int id;
    const wchar_t* caption;
    int x, w;
    wchar_t typed;
};
// A key whose typed is 0 needs its own case in the click handler of BuildControls, or the default
// branch would send 0 to the editor.
constexpr Key kKeys[] = {
    {FormulaDlg::IDC_LETTER, L"A--H \u53D8\u91CF", 8, 48, 0},  // A--H 变量
    {FormulaDlg::IDC_ADD, L"\uFF0B", 58, 18, L'+'},
    {FormulaDlg::IDC_SUB, L"\uFF0D", 78, 18, L'-'},
    {FormulaDlg::IDC_MUL, L"\u00D7", 98, 18, L'*'},
    {FormulaDlg::IDC_DIV, L"\u00F7", 118, 18, L'/'},
    {FormulaDlg::IDC_OPEN, L"(", 138, 18, L'('},
    {FormulaDlg::IDC_CLOSE, L")", 158, 18, L')'},
    {FormulaDlg::IDC_EQUAL, L"=", 178, 18, L'='},
    {FormulaDlg::IDC_DELETE, L"Delete", 198, 34, CFormulaRichEdit::kBackspace},
    {FormulaDlg::IDC_CLEAR, L"Clear", 234, 30, 0},
    {FormulaDlg::IDC_CONSTANT, L"\u5E38\u91CF", 266, 30, 0},  // 常量
    {FormulaDlg::IDC_MERGE, kMerge, 298, 22, 0},
};

// One past the control's last pixel row: y 10 with height 20 gives 30, where QRect::bottom() would
// give 29.
int Bottom(const QWidget* control) {
    return control->y() + control->height();
}

}  // namespace

FormulaDlg::FormulaDlg(std::wstring moduleFileName, QWidget* parent)
    : RulePanelOf(RULE_FORMULA, ICON_FORMULA, &FormulaEngineFactory, std::move(moduleFileName),
                  parent) {
    BuildControls();
    // The part from the rows line down keeps this height however many rows show. It has to be
    // taken before the first LayoutLower, which moves the line and resizes the panel.
    m_nLowerHeight = height() - m_pRowsBottom->y();

    m_pEdit->SetpFun(&YLS::IsNumberText);
    m_pEdit->InitFont();
    {
        const ExchangeResourceHandle resources(L"Lumdar.dll");
        for (int i = 0; i < kLetters; ++i) {
            auto* row = new CFormulaRow(this);
            FormulaCoreRow record;
            // Index and letter are tied, 0 for A; LoadStr derives the letter from the index in the
            // same way.
            record.m_letter = static_cast<wchar_t>(L'A' + i);
            row->Init(record);
            m_nRowPitch = row->height();
            m_nRowWidth = row->width();
            row->hide();
            m_vecRows.push_back(row);
        }
    }
    LayoutLower(kBottomGap);
    m_pEdit->clear();
    m_pEdit->OnEnChange();
    m_pYouHua->setText(Text(m_Core.m_YouHua.GetText()));
}

// The rows are also Qt children of the panel. Deleting one takes it off the parent's child list,
// so the QWidget destructor does not delete it again.
FormulaDlg::~FormulaDlg() {
    for (CFormulaRow* row : m_vecRows)
        delete row;
    m_vecRows.clear();
}

void FormulaDlg::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_pEdit = PlaceControl(new CFormulaRichEdit(this), du, kEditor, IDC_FORMULA);
    m_pRowsBottom = PlaceLine(this, du, kRowsBottom, IDC_ROWS_BOTTOM);
    for (const Key& key : kKeys) {
        auto* button = PlaceControl(new QPushButton(Text(key.caption), this), du,
                                    {key.x, kKeyTop, key.w, kKeyHeight}, key.id);
        // A click must not take the focus from the editor, since OnConstant and OnMerge work on
        // what is selected there.
        button->setFocusPolicy(Qt::NoFocus);
        const int id = key.id;
        const wchar_t typed = key.typed;
        connect(button, &QPushButton::clicked, this, [this, id, typed] {
            switch (id) {
                case IDC_LETTER:
                    OnLetter();
                    break;
                case IDC_CLEAR:
                    OnClear();
                    break;
                case IDC_CONSTANT:
                    OnConstant();
                    break;
                case IDC_MERGE:
                    OnMerge();
                    break;
                default:
                    TypeChar(typed);
                    break;
            }
        });
        if (id == IDC_MERGE)
            m_pMerge = button;
    }
    m_pYouHua = PlaceControl(new QPushButton(Text(L"\u7ED3\u679C\u4F18\u5316"), this), du, kYouHua,
                             IDC_YOUHUA);  // 结果优化
    connect(m_pYouHua, &QPushButton::clicked, this, [this] { OnYouHua(); });
    m_pHint = PlaceControl(new QLineEdit(this), du, kHint, IDC_HINT);
    m_pHint->setReadOnly(true);
    m_pHint->setFocusPolicy(Qt::NoFocus);
    PlaceLine(this, du, kLineBottom, IDC_LINE_BOTTOM);
    SetPanelSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

// ---- layout and rows

void FormulaDlg::LayoutLower(int offset) {
    // The move is relative to where the line stands now, so repeated calls do not add up. With the
    // editor's bottom at 40, the line at 50 and offset 70, dy is 60 and the line lands on 110; a
    // second call with 70 gives dy 0.
    const int from = m_pRowsBottom->y();
    const int dy = Bottom(m_pEdit) + offset - from;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Rows are skipped because UpdateRows places them itself, and one lying below the line
        // would otherwise be shifted as well.
        const bool row = std::find(m_vecRows.begin(), m_vecRows.end(), control) != m_vecRows.end();
        if (!row && control->y() >= from)
            control->move(control->x(), control->y() + dy);
    }
    m_rcDlg.bottom = m_rcDlg.top + Bottom(m_pEdit) + m_nLowerHeight + offset;
    resize(width(), m_rcDlg.Height());
    if (QWidget* parent = parentWidget()) {
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack; postEvent would need one from the heap.
        QEvent request(kRequestLayoutEvent);
        QCoreApplication::sendEvent(parent, &request);
    }
}

std::vector<FormulaCoreRow> FormulaDlg::ReadRows() const {
    std::vector<FormulaCoreRow> rows(m_vecRows.size());
    for (size_t i = 0; i < m_vecRows.size(); ++i)
        m_vecRows[i]->Generate(rows[i]);
    return rows;
}

// Works in two passes: the first hides every row, refreshes its record and counts the letters in
// use, the second places and shows the used ones. Records are read from the widgets first, so
// settings already made survive a change of formula, even for a letter that drops out of it.
void FormulaDlg::UpdateRows() {
    const std::wstring& formula = m_Core.m_strFormula;
    std::vector<FormulaCoreRow> rows = ReadRows();
    int used = 0;
    for (size_t i = 0; i < m_vecRows.size(); ++i) {
        FormulaCoreRow& row = rows[i];
        CFormulaRow* window = m_vecRows[i];
        window->hide();
        row.m_bInUse = formula_letters::Uses(formula, row.m_letter);
        if (row.m_bInUse) {
            row.m_allowed = formula_letters::Allowed(row.m_letter, formula, rows);
            ++used;
        } else {
            window->setGeometry(0, 0, 0, 0);
        }
        window->Init(row);
    }
    // The total count must be known before the lower part can move. For a formula using A and C
    // with a pitch of 30, the offset is 30 * 2 + 10 = 70; A then takes place 0 and C place 1, with
    // no gap for B.
    LayoutLower(m_nRowPitch * used + kBottomGap);
    int place = 0;
    for (size_t i = 0; i < m_vecRows.size(); ++i) {
        if (!rows[i].m_bInUse)
            continue;
        CFormulaRow* window = m_vecRows[i];
        window->setGeometry(m_pEdit->x() - kRowIndent,
                            Bottom(m_pEdit) + kRowGap + m_nRowPitch * place++, m_nRowWidth,
                            m_nRowPitch);
        window->UpdateButtonText();
        window->show();
    }
}

bool FormulaDlg::event(QEvent* event) {
    if (event->type() == kRelationEditEvent) {
        const auto* report = static_cast<RelationEditEvent*>(event);
        if (report->Code() == RelationEditEvent::kMessage) {
            m_pHint->setText(Text(report->Text()));
        } else if (report->Code() == RelationEditEvent::kText) {
            // Has to precede UpdateRows, which takes the letters from m_Core and not from the
            // editor.
            m_Core.m_strFormula = report->Text();
            UpdateRows();
        }
        return true;
    }
    if (event->type() == kRowEditedEvent) {
        UpdateRows();
        return true;
    }
    return QWidget::event(event);
}

// ---- commands

void FormulaDlg::TypeChar(wchar_t c) {
    m_pEdit->OnChar(c);
    m_pEdit->setFocus();
}

void FormulaDlg::OnLetter() {
    TypeChar(formula_letters::LeastUsed(m_pEdit->Text()));
}

void FormulaDlg::OnClear() {
    m_pEdit->clear();
    m_pEdit->OnEnChange();
    m_pEdit->setFocus();
}

// A selected number becomes the dialog's starting value; any other selection leaves the default
// one. Cancelling, or a value that Generate refuses by throwing, returns before the editor is
// changed.
void FormulaDlg::OnConstant() {
    YLS value;
    if (m_pEdit->hasSelectedText()) {
        const std::wstring selected = m_pEdit->selectedText().toStdWString();
        if (YLS::IsNumberText(selected))
            value.Parse(selected);
    }
    const ExchangeResourceHandle resources(L"Lumdar.dll");
    CZYLSValueDlg dialog(nullptr);
    dialog.Init(value);
    if (plat::RunModal(dialog) == plat::IDCANCEL)
        return;
    try {
        dialog.Generate(value);
        m_pEdit->ReplaceSel(value.GetText());
    } catch (int) {
        return;  // the value dialog keeps to what a value can hold
    }
    m_pEdit->setFocus();
}

void FormulaDlg::OnMerge() {
    m_pEdit->DoMerge();
    m_pEdit->setFocus();
    UpdateUIByFrame();
}

void FormulaDlg::OnYouHua() {
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CYouHua dialog(nullptr);
    dialog.SetData(m_Core.m_YouHua);
    if (dialog.DoModal() == plat::IDOK) {
        m_Core.m_YouHua = dialog.GetData();
        // Set again after each dialog, so the mask stays the formula rule's own whatever the
        // returned data carries.
        m_Core.m_YouHua.m_mask = FormulaCore::kYouHuaMask;
        m_pYouHua->setText(Text(m_Core.m_YouHua.GetText()));
    }
}

// Matches the merge key to the editor's selection state: 分 when it can be split, otherwise 合,
// disabled when neither applies. Caption and state are compared first, so a call that finds
// nothing changed does not touch the button.
void FormulaDlg::UpdateUIByFrame() {
    const CFormulaRichEdit::MergeState state = m_pEdit->CheckMerge();
    const QString caption = Text(state == CFormulaRichEdit::kCanSplit ? kSplit : kMerge);
    const bool enabled = state != CFormulaRichEdit::kNoMerge;
    if (m_pMerge->text() != caption)
        m_pMerge->setText(caption);
    if (m_pMerge->isEnabled() != enabled)
        m_pMerge->setEnabled(enabled);
}

// ---- iRule

bool FormulaDlg::LoadStr(const std::string& ruleText) {
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;  // a refused text changes nothing
    // The rows must be filled before OnEnChange below, because UpdateRows reads its records back
    // from them. A letter the rule does not store gets a fresh record, so nothing of the
    // previously loaded rule lingers in its row.
    for (size_t i = 0; i < m_vecRows.size(); ++i) {
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        FormulaCoreRow row;
        row.m_letter = letter;
        if (const FormulaCoreRow* stored = m_Core.RowOf(letter))
            row = *stored;
        m_vecRows[i]->Init(row);
    }
    m_pEdit->setText(Text(m_Core.m_strFormula));
    m_pEdit->setFocus();
    m_pEdit->OnEnChange();
    m_pYouHua->setText(Text(m_Core.m_YouHua.GetText()));
    return true;
}

// An empty result means the rule was refused. The formula is checked first, then the rows, then
// the generate count. m_Core already holds the panel's formula and rows when one of the last two
// checks fails.
std::string FormulaDlg::GenerateStr() {
    m_pEdit->OnEnChange();  // the rows follow the formula
    // An empty formula is stored as it is (a fresh panel's rule, which the program collects
    // among the default rules at start): the engine answers it with its own notice.
    if (!m_pEdit->Text().empty() && !m_pEdit->CheckValid()) {
        SendUserNotice(kMalformed);
        return std::string();
    }
    m_Core.m_strFormula = m_pEdit->Text();
    m_Core.m_vecRows = ReadRows();
    for (const FormulaCoreRow& row : m_Core.m_vecRows) {
        // Only letters in use are checked, so settings left in a hidden row cannot block the rule.
        if (row.m_bInUse && !row.CheckDependency())
            return std::string();
    }
    if (!CheckGenerateCount(m_Core.m_RHData))
        return std::string();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

// Writes the panel's state as it stands, without the checks of GenerateStr, so a half-typed
// formula is kept too.
std::string FormulaDlg::SettingsStr() {
    m_pEdit->OnEnChange();
    m_Core.m_strFormula = m_pEdit->Text();
    m_Core.m_vecRows = ReadRows();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

// The pointer refers to a member of the panel: the caller must not delete it or use it after the
// panel is gone.
void FormulaDlg::GetCellTempletes(std::vector<CellBaseTemplete*>& templates) {
    templates.push_back(&m_Templete);
}
