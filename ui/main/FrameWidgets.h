#pragma once

#include <QWidget>

// The dashboard on the "Widgets" tab.
class TframeWidgets : public QWidget
{
    Q_OBJECT

public:
    explicit TframeWidgets(QWidget *parent = nullptr);

    void OnFrameShow();
    void OnAccountingDataChanged();
    void OnPreferencesChanged();
    void OnFrameClose();
};
