/*
 * Renders the program's icon into a transparent square image of the requested pixel size: a
 * rounded square with a white ring and a short stroke, drawn on a 32-unit grid.
 */
#include "AppIcon.h"

#include <QPainter>

QImage AppIconImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit square and scaled.
    p.scale(size / 32.0, size / 32.0);
    p.setBrush(QColor(28, 92, 140));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8, 7, 15, 15));
    p.drawLine(QPointF(19, 19), QPointF(25, 26));
    return image;
}
