/*
 * Holds a copy of the options beside two check boxes: Init sets both, Generate lays the boxes'
 * states over the copy, and the buttons end the dialog with the platform's codes.
 */
#include "app/program/ExportSetDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "platform/runtime/MessageBox.h"

CExportSet::CExportSet(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("导出设置"));
    auto* layout = new QVBoxLayout(this);
    pageSep_ = new QCheckBox(QStringLiteral("每页单独导出"), this);
    answerFile_ = new QCheckBox(QStringLiteral("答案另存一个文件"), this);
    layout->addWidget(pageSep_);
    layout->addWidget(answerFile_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::IDCANCEL); });
    Init(options_);
}

void CExportSet::Init(const ExportSetData& options) {
    options_ = options;
    pageSep_->setChecked(options.m_PageSep != 0);
    answerFile_->setChecked(options.m_DaanSave != 0);
}

ExportSetData CExportSet::Generate() const {
    // Starts from the copy so that anything else in it passes through; the two flags come back as
    // exactly 1 or 0, whatever nonzero value Init got.
    ExportSetData options = options_;
    options.m_PageSep = pageSep_->isChecked() ? 1 : 0;
    options.m_DaanSave = answerFile_->isChecked() ? 1 : 0;
    return options;
}
