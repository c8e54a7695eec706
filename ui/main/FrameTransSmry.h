#pragma once

#include <QWidget>

// The transactions summary view on the "Transactions Summary" tab.
class TframeTransSmry : public QWidget
{
    Q_OBJECT

public:
    explicit TframeTransSmry(QWidget *parent = nullptr);

    void OnFrameShow();
    void OnAccountingDataChanged();
};
