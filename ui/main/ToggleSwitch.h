#pragma once

#include <QAbstractButton>

// A two-state switch that shows the text of its current state.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    ToggleSwitch(const QString &onText, const QString &offText, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_onText;
    QString m_offText;
};
