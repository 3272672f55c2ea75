#include "platform/crindle/CDropDownBtn.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {
constexpr int kArrowWidth = 16;  // pixels of the drop-down part at the right edge
}

CDropDownBtn::CDropDownBtn(QWidget* parent)
    : QWidget(parent),
      face_(new QPushButton(this)),
      arrow_(new QToolButton(this)),
      menu_(new QMenu(this)) {
    arrow_->setArrowType(Qt::DownArrow);
    connect(face_, &QPushButton::clicked, this, [this] { ClickFace(); });
    connect(arrow_, &QToolButton::clicked, this, [this] { OpenMenu(); });
}

CDropDownBtn::~CDropDownBtn() = default;

void CDropDownBtn::SetText(const std::wstring& text) {
    face_->setText(QString::fromStdWString(text));
}

void CDropDownBtn::SetCommand(int id) {
    command_ = id;
}

void CDropDownBtn::SetCommandHandler(CommandHandler handler) {
    handler_ = std::move(handler);
}

QAction* CDropDownBtn::AddMenuItem(const std::wstring& text, int id) {
    QAction* action = menu_->addAction(QString::fromStdWString(text));
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
    return action;
}

void CDropDownBtn::AddSeparator() {
    menu_->addSeparator();
}

QAction* CDropDownBtn::MenuItem(int id) const {
    return menu_->findChild<QAction*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CDropDownBtn::ClickFace() {
    Run(command_);
}

void CDropDownBtn::OpenMenu() {
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

void CDropDownBtn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int arrow = std::min(kArrowWidth, width());
    face_->setGeometry(0, 0, width() - arrow, height());
    arrow_->setGeometry(width() - arrow, 0, arrow, height());
}

void CDropDownBtn::Run(int id) {
    if (handler_)
        handler_(id);
}
