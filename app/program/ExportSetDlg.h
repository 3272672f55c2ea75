#pragma once
// The export settings dialog: the two options of an export (one picture per paper page, a
// second file with the answers). Init fills the controls, Generate reads them back. Run it
// through plat::RunModal.
#include <QDialog>

#include "platform/crindle/ExportSetData.h"

class QCheckBox;

class CExportSet final : public QDialog {
public:
    explicit CExportSet(QWidget* parent = nullptr);

    void Init(const ExportSetData& options);
    ExportSetData Generate() const;

    QCheckBox* PageSeparate() const { return pageSep_; }
    QCheckBox* AnswerFile() const { return answerFile_; }

private:
    ExportSetData options_;
    QCheckBox* pageSep_;
    QCheckBox* answerFile_;
};
