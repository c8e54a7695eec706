#include "DashboardChart.h"

#include "WidgetsGrid.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// One stacked set per account, holding a value in its own category only, so
// every bar gets a colour of its own. A set stops at its own category: the
// bars past it would be empty, and every value costs the chart a label.
QStackedBarSeries *newAccountBars(const QStringList &names)
{
    auto *series = new QStackedBarSeries;
    for (const QString &name : names) {
        auto *set = new QBarSet(name);
        set->append(QList<qreal>(series->count() + 1, 0.0));
        set->setLabelColor(Qt::black);
        series->append(set);
    }
    series->setBarWidth(0.8);
    series->setLabelsVisible(true);
    // Past the bar's end, a short bar's value is not cut by the axis.
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    QObject::connect(series, &QAbstractBarSeries::hovered, series, [](bool over, int index, QBarSet *set) {
        if (over)
            QToolTip::showText(QCursor::pos(),
                               set->label() + QStringLiteral(": ") + WidgetsFormatCurrency(set->at(index)));
        else
            QToolTip::hideText();
    });
    return series;
}

QStackedBarSeries *shownBars(QChart *chart)
{
    const QList<QAbstractSeries *> shown = chart->series();
    return shown.size() == 1 ? qobject_cast<QStackedBarSeries *>(shown.first()) : nullptr;
}

// The bars on the chart when they stand for exactly these accounts, in this order.
QStackedBarSeries *shownAccountBars(QChart *chart, const QStringList &names)
{
    QStackedBarSeries *series = shownBars(chart);
    if (!series || series->count() != names.size())
        return nullptr;
    const QList<QBarSet *> sets = series->barSets();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (sets[i]->label() != names[i])
            return nullptr;
    return series;
}

// Rounds the range out as applyNiceNumbers() does, but on a detached axis:
// the shown one then changes at most once, and not at all when the rounded
// range stays, for each change lays every bar out again. The labels get
// the decimals their step needs.
void setValueRange(QValueAxis *axis, double bottom, double top)
{
    QValueAxis nice;
    nice.setRange(bottom, top > bottom ? top : bottom + 1);
    nice.applyNiceNumbers();
    axis->setRange(nice.min(), nice.max());
    axis->setTickCount(nice.tickCount());
    const double step = (nice.max() - nice.min()) / std::max(1, nice.tickCount() - 1);
    const int decimals = step >= 1 ? 0 : std::min(2, static_cast<int>(std::ceil(-std::log10(step))));
    const QString format = QStringLiteral("%.%1f").arg(decimals);
    if (axis->labelFormat() != format)
        axis->setLabelFormat(format);
}

} // namespace

DashboardChart::DashboardChart(QChartView *view)
    : QObject(view)
    , m_view(view)
    , m_note(new QLabel(view))
{
    m_note->setObjectName(view->objectName() + QStringLiteral("Note"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setStyleSheet(QStringLiteral("color: grey;"));
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->hide();
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(m_note, 0, Qt::AlignCenter);
    connect(view->chart(), &QChart::plotAreaChanged, this, &DashboardChart::fitLabels);
}

void DashboardChart::clear()
{
    m_note->hide();
    QChart *chart = m_view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// Changes the bars in place while the accounts stay the same; builds them
// anew when the accounts differ. Changing a bar lays every bar out again,
// so only the bars whose value differs are changed.
void DashboardChart::show(const QStringList &names, const QList<double> &values, const QString &nothingText)
{
    QChart *chart = m_view->chart();
    QStackedBarSeries *series = shownAccountBars(chart, names);
    const bool fresh = !series;
    QValueAxis *axisY = nullptr;
    QBarCategoryAxis *axisX = nullptr;
    if (fresh) {
        clear();
        series = newAccountBars(names);
        axisY = new QValueAxis;
        axisX = new QBarCategoryAxis;
        axisX->append(names);
    } else {
        axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).constFirst());
        axisX = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).constFirst());
    }
    const QList<QBarSet *> sets = series->barSets();
    double top = 0;
    double bottom = 0;
    for (qsizetype i = 0; i < sets.size(); ++i) {
        const double value = values[i];
        if (sets[i]->at(i) != value)
            sets[i]->replace(i, value);
        top = std::max(top, value);
        bottom = std::min(bottom, value);
    }
    // Enough significant digits for two decimals on the largest bar.
    const double largest = std::max(top, -bottom);
    const int integerDigits = largest >= 1 ? static_cast<int>(std::floor(std::log10(largest))) + 1 : 1;
    series->setLabelsPrecision(integerDigits + 2);
    // Room past the longest bars for their values.
    constexpr double kLabelRoom = 1.15;
    setValueRange(axisY, bottom * kLabelRoom, top * kLabelRoom);
    // An empty scale numbers nothing; the axis says why it is empty.
    const bool nothing = top == 0 && bottom == 0;
    if (axisY->labelsVisible() == nothing)
        axisY->setLabelsVisible(!nothing);
    m_note->setText(nothingText);
    m_note->setVisible(nothing);
    if (fresh) {
        chart->addSeries(series);
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
    }
    fitLabels();
}

DashboardChart::Labels DashboardChart::Fit(double room, int labelWidth, int labelHeight)
{
    constexpr int kSpace = 4; // between neighbouring labels
    if (labelWidth + kSpace <= room)
        return Labels::Level;
    if (labelHeight + kSpace <= room)
        return Labels::Upright;
    return Labels::Hidden;
}

void DashboardChart::fitLabels()
{
    QChart *chart = m_view->chart();
    QStackedBarSeries *series = shownBars(chart);
    const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
    if (!series || series->count() == 0 || horizontal.isEmpty())
        return;
    const double room = chart->plotArea().width() / series->count();

    const QList<QBarSet *> sets = series->barSets();
    const QFontMetrics valueMetrics(sets.first()->labelFont());
    int widestValue = 0;
    for (qsizetype i = 0; i < sets.size(); ++i)
        if (sets[i]->at(i) != 0)
            widestValue = std::max(
                widestValue,
                valueMetrics.horizontalAdvance(QString::number(sets[i]->at(i), 'g', series->labelsPrecision())));
    const Labels values = Fit(room, widestValue, valueMetrics.height());
    const bool visible = values != Labels::Hidden;
    const qreal valueAngle = values == Labels::Upright ? -90 : 0;
    if (series->isLabelsVisible() != visible)
        series->setLabelsVisible(visible);
    if (series->labelsAngle() != valueAngle)
        series->setLabelsAngle(valueAngle);

    auto *axisX = qobject_cast<QBarCategoryAxis *>(horizontal.first());
    const QFontMetrics nameMetrics(axisX->labelsFont());
    int widestName = 0;
    for (const QString &name : axisX->categories())
        widestName = std::max(widestName, nameMetrics.horizontalAdvance(name));
    // Names cut short along the axis keep a few letters; upright they keep more.
    const Labels names = Fit(room, std::min(widestName, nameMetrics.averageCharWidth() * 6), nameMetrics.height());
    const qreal nameAngle = names == Labels::Upright ? -90 : 0;
    if (axisX->labelsVisible() != (names != Labels::Hidden))
        axisX->setLabelsVisible(names != Labels::Hidden);
    if (axisX->labelsAngle() != nameAngle)
        axisX->setLabelsAngle(nameAngle);
}
