#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QString>

// What the report engine paints a page with: a QPainter (screen, printer)
// or the PDF writer, which writes report pages without Qt's paint engine.
class TReportCanvas
{
public:
    virtual ~TReportCanvas() = default;

    virtual void fillRect(const QRectF &rect, const QColor &color) = 0;
    // The image stretched into `rect`.
    virtual void drawImage(const QRectF &rect, const QImage &image) = 0;
    // Glyphs of `font` at `positions` from `origin` (a point on the
    // baseline); `text` holds the character each glyph shows.
    virtual void drawGlyphs(const QPointF &origin, const QRawFont &font, const QList<quint32> &glyphs,
                            const QList<QPointF> &positions, const QString &text, const QColor &color) = 0;
    // A text in any script, shaped by Qt, starting at `origin` on its baseline.
    virtual void drawText(const QPointF &origin, const QFont &font, const QString &text, const QColor &color) = 0;
};
