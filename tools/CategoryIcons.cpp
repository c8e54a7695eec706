/*
 * Builds the category types a new book starts with. Each type is a name paired with a 32 by 32
 * icon drawn in code and stored as BMP file bytes. draw paints a rounded coloured tile on a white
 * canvas and then runs the caller's painter callback on top of it. The order of the list matters,
 * because MakeBook keeps the id of the first entry as the type of the root category.
 */
#include "CategoryIcons.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// The canvas is filled white, so the corners outside the rounded tile stay white. Since the pen is
// off, shapes are filled without outlines unless the callback sets a pen itself.
QByteArray draw(const QColor &background, const std::function<void(QPainter &)> &paint)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    // The tile leaves a 1 pixel margin on each side and has corners with a radius of 6.
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    paint(p);
    // Painting must be ended before the image is saved, so that every stroke is in the bytes.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

QVector<CategoryIcon> CategoryIcons()
{
    // The lambdas capture white by reference. This is sound because draw runs each lambda before
    // CategoryIcons returns.
    const QColor white(Qt::white);
    return {
        {QStringLiteral("General"),
         draw(QColor(120, 130, 145),
              [&](QPainter &p) {
                  p.setBrush(white);
                  p.drawEllipse(QRectF(9, 9, 14, 14));
              })},
        {QStringLiteral("Sales"),
         draw(QColor(46, 160, 67),
              [&](QPainter &p) {
                  p.setBrush(white);
                  p.drawRect(QRectF(7, 18, 4, 8));
                  p.drawRect(QRectF(14, 13, 4, 13));
                  p.drawRect(QRectF(21, 7, 4, 19));
              })},
        {QStringLiteral("Utilities"),
         draw(QColor(235, 170, 20),
              [&](QPainter &p) {
                  p.setBrush(white);
                  // The six points trace a lightning bolt, which is filled white.
                  const QPointF bolt[] = {{18, 4}, {9, 18}, {15, 18}, {13, 28}, {23, 13}, {17, 13}};
                  p.drawPolygon(bolt, 6);
              })},
        {QStringLiteral("Salary"),
         draw(QColor(40, 110, 200),
              [&](QPainter &p) {
                  p.setBrush(white);
                  p.drawEllipse(QRectF(11, 5, 10, 10));
                  p.drawRoundedRect(QRectF(7, 17, 18, 10), 4, 4);
              })},
        {QStringLiteral("Rent"),
         draw(QColor(150, 90, 60),
              [&](QPainter &p) {
                  p.setBrush(white);
                  const QPointF roof[] = {{16, 5}, {5, 15}, {27, 15}};
                  p.drawPolygon(roof, 3);
                  p.drawRect(QRectF(8, 15, 16, 12));
                  // The door is painted in the tile's own colour over the white house, which cuts
                  // an opening into it.
                  p.setBrush(QColor(150, 90, 60));
                  p.drawRect(QRectF(14, 19, 5, 8));
              })},
        {QStringLiteral("Taxes"),
         draw(QColor(200, 50, 50),
              [&](QPainter &p) {
                  // Unlike the other icons, this one is stroked with a pen 3 pixels wide and no
                  // fill, which draws a percent sign.
                  p.setPen(QPen(white, 3));
                  p.setBrush(Qt::NoBrush);
                  p.drawLine(QPointF(9, 24), QPointF(23, 8));
                  p.drawEllipse(QRectF(7, 7, 6, 6));
                  p.drawEllipse(QRectF(19, 19, 6, 6));
              })},
    };
}
