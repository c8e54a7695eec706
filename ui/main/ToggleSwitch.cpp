/*
 * Paints a checkable button as a pill-shaped switch. When checked it is blue, with the knob at the
 * right and the on text; otherwise it is orange, with the knob at the left and the off text. The
 * size hint fits the wider of the two texts plus room for the knob.
 */
#include "ToggleSwitch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QString &onText, const QString &offText, QWidget *parent)
    : QAbstractButton(parent)
    , m_onText(onText)
    , m_offText(offText)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics fm(font());
    const int text = std::max(fm.horizontalAdvance(m_onText), fm.horizontalAdvance(m_offText));
    // The width is the wider text plus one line height for the knob plus 24 px. For example, texts
    // 40 and 60 px wide with 16 px lines give 100 by 26.
    return {text + fm.height() + 24, fm.height() + 10};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(isChecked() ? QColor(60, 140, 210) : QColor(200, 120, 60));
    p.drawRoundedRect(r, radius, radius);
    const qreal knob = r.height() - 4;
    // The knob is a circle 4 px smaller than the track's height, inset 2 px from the end of its
    // current side.
    const QRectF knobRect(isChecked() ? r.right() - knob - 2 : r.left() + 2, r.top() + 2, knob, knob);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(knobRect);
    p.setPen(Qt::white);
    // The text fills the part of the track the knob leaves free, inset by the corner radius at the
    // far end.
    const QRectF textRect = isChecked() ? r.adjusted(radius, 0, -knob - 4, 0) : r.adjusted(knob + 4, 0, -radius, 0);
    p.drawText(textRect, Qt::AlignCenter, isChecked() ? m_onText : m_offText);
}
