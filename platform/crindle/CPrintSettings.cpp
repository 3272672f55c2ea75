/*
 * Offers the print modes as radio buttons and keeps the choice in the buttons alone, so Generate
 * reads back whichever one is checked.
 */
#include "platform/crindle/CPrintSettings.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/runtime/MessageBox.h"

CPrintSettings::CPrintSettings(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("打印设置"));
    auto* layout = new QVBoxLayout(this);
    const QString texts[kModes] = {
        QStringLiteral("页面图像直接缩放到整张纸"),
        QStringLiteral("页面图像先按纸张大小重新取样，再缩放到整张纸"),
        QStringLiteral("页面图像按纸张大小重新取样后原样打印"),
    };
    auto* group = new QButtonGroup(this);
    for (int mode = 0; mode < kModes; ++mode) {
        modes_[mode] = new QRadioButton(texts[mode], this);
        group->addButton(modes_[mode], mode);
        layout->addWidget(modes_[mode]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::IDCANCEL); });
    // Checks a button from the start, so Generate finds a choice even when the caller never passes
    // a stored mode.
    Init(0);
}

void CPrintSettings::Init(int mode) {
    // Keeps the index inside modes_: a stored 7 or -1 checks the last button, and Generate then
    // gives 2 rather than the value passed in.
    modes_[mode == 0 || mode == 1 ? mode : 2]->setChecked(true);
}

int CPrintSettings::Generate() const {
    for (int mode = 0; mode < kModes; ++mode)
        if (modes_[mode]->isChecked())
            return mode;
    return 0;
}
