/*
 * Builds a fixed-size form around one editable combo and carries a single text in and out. The
 * caller passes the current text to SetText, runs the dialog and reads GetText afterwards. Only
 * SetText and OnOK write m_strText, so cancelling leaves the passed text in place.
 */
#include "rules/pravik/panel/CZZSYuAdvanced.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "platform/runtime/MessageBox.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"

CZZSYuAdvanced::CZZSYuAdvanced(QWidget* parent) : QDialog(parent) {
    QFont font = DialogFont();
    font.setPointSize(9);
    setFont(font);
    setWindowTitle(QString::fromStdWString(L"\u9AD8\u7EA7\u9009\u9879"));  // 高级选项
    // Measured from the font set just above; setting the font later would leave the positions
    // scaled for another one.
    const DialogUnits du(this->font());
    PlaceControl(
        new QGroupBox(QString::fromStdWString(L"\u5546\u548C\u4F59\u6570\u586B\u5145"), this), du,
        {35, 17, 83, 44});  // 商和余数填充
    m_pFill = PlaceControl(new QComboBox(this), du, {52, 35, 48, 14}, IDC_FILL);
    m_pFill->setEditable(true);
    m_pFill->addItem(QStringLiteral("(   )"));
    m_pFill->addItem(QStringLiteral("__"));
    auto* save = PlaceControl(new QPushButton(QString::fromStdWString(L"\u4FDD\u5B58"), this), du,
                              {23, 74, 50, 14}, plat::IDOK);  // 保存
    auto* cancel = PlaceControl(new QPushButton(QString::fromStdWString(L"\u53D6\u6D88"), this), du,
                                {85, 74, 50, 14}, plat::IDCANCEL);  // 取消
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(plat::IDCANCEL); });
    setFixedSize(du.X(159), du.Y(95));
}

void CZZSYuAdvanced::SetText(const std::wstring& text) {
    // Kept even when empty: the entry shown for an empty text reaches m_strText only through OnOK.
    m_strText = text;
    if (text.empty())
        m_pFill->setCurrentIndex(0);
    else
        m_pFill->setEditText(QString::fromStdWString(text));
}

void CZZSYuAdvanced::OnOK() {
    m_strText = m_pFill->currentText().toStdWString();
    done(plat::IDOK);
}
