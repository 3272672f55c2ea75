/*
 * Builds a small fixed-size dialog whose save and cancel buttons only end it with IDOK or
 * IDCANCEL, so the caller learns the choice from the result code alone.
 */
#include "rules/jelmin/CGRPAdvanced.h"

#include <QPushButton>

#include "platform/runtime/MessageBox.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"

CGRPAdvanced::CGRPAdvanced(QWidget* parent) : QDialog(parent) {
    QFont font = DialogFont();
    font.setPointSize(9);
    setFont(font);
    setWindowTitle(QString::fromStdWString(L"\u9AD8\u7EA7\u9009\u9879"));  // 高级选项
    // The units are taken from the dialog's font, so the font has to be set before this; button
    // places and window size are both given in them.
    const DialogUnits du(this->font());
    auto* save = PlaceControl(new QPushButton(QString::fromStdWString(L"\u4FDD\u5B58"), this), du,
                              {23, 40, 50, 14}, plat::IDOK);  // 保存
    auto* cancel = PlaceControl(new QPushButton(QString::fromStdWString(L"\u53D6\u6D88"), this), du,
                                {85, 40, 50, 14}, plat::IDCANCEL);  // 取消
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { done(plat::IDOK); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(plat::IDCANCEL); });
    setFixedSize(du.X(159), du.Y(95));
}
