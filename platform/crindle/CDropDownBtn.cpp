/*
 * Lays two child buttons side by side and sends what they trigger through Run to one handler. The
 * face runs the stored command at once; the arrow passes the current items to plat::TrackPopupMenu
 * and runs the id it returns. The items are read at each opening, so a change to them shows the
 * next time the menu opens.
 */
#include "platform/crindle/CDropDownBtn.h"

#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {
constexpr int kArrowWidth = 16;  // pixels of the drop-down part at the right edge
}

// Both buttons are children of this widget, which deletes them; the class needs no cleanup of its
// own.
CDropDownBtn::CDropDownBtn(QWidget* parent)
    : QWidget(parent), face_(new QPushButton(this)), arrow_(new QToolButton(this)) {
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

void CDropDownBtn::AddMenuItem(const std::wstring& text, int id) {
    plat::MenuItem item;
    item.id = id;
    item.text = text;
    items_.push_back(std::move(item));
}

void CDropDownBtn::RemoveMenuItem(int id, const std::wstring& text) {
    // Id and text must both match, so items sharing an id can be told apart; separators are passed
    // over.
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const plat::MenuItem& item) {
        return !item.separator && item.id == id && item.text == text;
    });
    if (found != items_.end())
        items_.erase(found);
}

void CDropDownBtn::AddSeparator() {
    plat::MenuItem item;
    item.separator = true;
    items_.push_back(std::move(item));
}

void CDropDownBtn::ClickFace() {
    Run(command_);
}

void CDropDownBtn::OpenMenu() {
    const QPoint at = mapToGlobal(QPoint(0, height()));
    // An id of 0 counts as no choice, so a menu item added with id 0 never reaches the handler.
    // The face has no such limit.
    if (const int id = plat::TrackPopupMenu(items_, at.x(), at.y()))
        Run(id);
}

void CDropDownBtn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At a width of 100 the face takes 84 pixels and the arrow 16; below 16 the arrow takes
    // everything and the face shrinks to nothing.
    const int arrow = std::min(kArrowWidth, width());
    face_->setGeometry(0, 0, width() - arrow, height());
    arrow_->setGeometry(width() - arrow, 0, arrow, height());
}

void CDropDownBtn::Run(int id) {
    // Calling an empty std::function would throw.
    if (handler_)
        handler_(id);
}
