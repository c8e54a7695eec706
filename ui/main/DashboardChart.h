#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QChart;
class QChartView;
class QLabel;

// The dashboard's bar chart: one bar per account, each in its own colour,
// its value on it. Labels never overlap: a value that does not fit across
// its bar stands upright, and is left to the bar's tooltip when it does not
// fit that way either; account names that would shrink to nothing stand
// upright too. A chart with nothing to show says so instead of numbering an
// empty scale.
class DashboardChart : public QObject
{
    Q_OBJECT

public:
    explicit DashboardChart(QChartView *view);

    // Shows these accounts' values; `nothingText` is shown when every value is 0.
    void show(const QStringList &names, const QList<double> &values, const QString &nothingText);
    void clear();

    enum class Labels { Level, Upright, Hidden };
    // How labels of the given size fit beside each other, `room` pixels apart.
    static Labels Fit(double room, int labelWidth, int labelHeight);

private:
    void fitLabels();

    QChartView *m_view;
    QLabel *m_note; // over an empty chart
};
