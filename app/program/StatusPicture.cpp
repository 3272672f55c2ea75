/*
 * Paints one pixmap over a filled background and skips repainting when the same pixmap is set
 * again.
 */
#include "app/program/StatusPicture.h"

#include <QPainter>

StatusPicture::StatusPicture(QSize size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size);
    // Qt then does not clear the background, so paintEvent must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusPicture::SetPicture(const QPixmap& picture) {
    // Copies of a pixmap share the key.
    if (picture.cacheKey() == picture_.cacheKey())
        return;
    picture_ = picture;
    update();
}

void StatusPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!picture_.isNull())
        painter.drawPixmap(0, 0, picture_);
}
