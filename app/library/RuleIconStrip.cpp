/*
 * Renders the SVG rule icons once into a bitmap that callers share by pointer.
 */
#include "app/library/RuleIconStrip.h"

#include <QPainter>
#include <QSvgRenderer>

QImage* RuleIconStrip() {
    // A failed load is kept too: the static then holds the null image, and later calls do not
    // retry.
    static QImage strip = [] {
        QSvgRenderer renderer{QString::fromLatin1(kRuleIconsResource)};
        if (!renderer.isValid())
            return QImage();
        QImage image(kRuleIconColumns * kRuleIconTile, kRuleIconRows * kRuleIconTile,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
        return image;
    }();
    return &strip;
}
