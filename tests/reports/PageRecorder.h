/*
 * Provides two helpers for report tests. ModalWatch checks every 20 ms for a visible modal window
 * other than the one it was told to skip, hands it to an optional action and closes it.
 * PageRecorder is a paint device whose private engine keeps what a report page draws. record()
 * empties both lists, opens a QPainter on the recorder and has the report render one page at
 * PixelsPerMm. The engine's text and image calls then fill texts and images in millimetres, while
 * rects, paths and polygons leave no trace.
 */
#pragma once

#include "ReportEngine.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QTimer>

#include <functional>
#include <memory>

// While alive, runs `action` on any modal window other than `except` that
// shows up, then closes it; `seen` tells whether one did. Unlike
// WhenModalShown it is fine with no window appearing at all.
class ModalWatch
{
public:
    explicit ModalWatch(std::function<void(QWidget *)> action = {}, QWidget *except = nullptr)
    {
        // action and except are captured by value, so the caller's function object need not
        // outlive the constructor call.
        QObject::connect(&m_timer, &QTimer::timeout, [this, action, except] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == except || !modal->isVisible())
                return;
            seen = true;
            if (action)
                action(modal);
            // Closing after the action lets a blocking exec() of that window return; left open,
            // the same window would be handed to the action again on the next tick.
            modal->close();
        });
        // The timer only fires while an event loop turns, such as the one inside a modal exec();
        // as a member it stops when the watch is destroyed.
        m_timer.start(20);
    }
    bool seen = false;

private:
    QTimer m_timer;
};

// Paints report pages onto a device that keeps what was drawn: each text
// with its baseline position in millimetres from the printable area's
// top-left, and the boxes of the images.
struct RecordedText
{
    QString text;
    QPointF mm;
    bool bold = false;
    double points = 0;
};

class PageRecorder : public QPaintDevice
{
public:
    // Agrees with metric(): 2200 pixels over 220 mm across and 2800 over 280 mm down give 10 per
    // millimetre, and 254 dpi is 10 times 25.4.
    static constexpr double PixelsPerMm = 10;

    QList<RecordedText> texts;
    QList<QRectF> images; // mm

    QStringList strings() const
    {
        QStringList out;
        for (const RecordedText &t : texts)
            out << t.text;
        return out;
    }
    const RecordedText *find(const QString &text) const
    {
        for (const RecordedText &t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    // Each call replaces the previous page's record; painting is done when renderPage returns, and
    // the painter ends as p leaves scope.
    void record(const TReport &report, int page)
    {
        texts.clear();
        images.clear();
        QPainter p(this);
        report.renderPage(p, page, PixelsPerMm);
    }

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

protected:
    // Describes a 220 by 280 mm page at 254 dpi; any metric not listed reports 0.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 2200;
        case PdmHeight:
            return 2800;
        case PdmWidthMM:
            return 220;
        case PdmHeightMM:
            return 280;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 254;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PageRecorder *device)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_device(device)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override { }
        Type type() const override { return QPaintEngine::User; }
        void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override
        {
            // The rect is mapped through the painter's transform into device pixels; scaleLast
            // then turns the stored box into millimetres.
            m_device->images << state->transform().mapRect(r);
            scaleLast();
        }
        void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
        {
            m_device->images << state->transform().mapRect(r);
            scaleLast();
        }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // Device pixels become millimetres; a baseline mapped to (150, 300) pixels is stored
            // as (15, 30) mm.
            const QPointF at = state->transform().map(p) / PixelsPerMm;
            // Pixel size times the vertical scale gives device pixels, and dividing by 10 gives
            // millimetres. The result is converted to points below: 35 pixels at scale 1 is 3.5
            // mm, and 3.5 * 72 / 25.4 gives about 9.92 points.
            const double mm = item.font().pixelSize() * state->transform().m22() / PixelsPerMm;
            m_device->texts << RecordedText{item.text(), at, item.font().bold(), mm * 72 / 25.4};
        }
        // Lines, boxes and shapes are drawn into nothing; only texts and images are kept.
        void drawRects(const QRectF *, int) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }

    private:
        // Both corner and size are divided, so a 300 by 200 pixel box at (100, 50) is kept as 30
        // by 20 mm at (10, 5).
        void scaleLast()
        {
            QRectF &r = m_device->images.last();
            r = QRectF(r.topLeft() / PixelsPerMm, r.size() / PixelsPerMm);
        }
        PageRecorder *m_device;
    };

    // Built once with the device's own address; paintEngine() hands out this same engine for every
    // painter.
    std::unique_ptr<Engine> m_engine = std::make_unique<Engine>(this);
};
