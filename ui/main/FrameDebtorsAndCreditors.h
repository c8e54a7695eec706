#pragma once

#include <QWidget>

// The debtors and creditors view on the "Debtors & Creditors" tab.
class TframeDebtorsAndCreditors : public QWidget
{
    Q_OBJECT

public:
    explicit TframeDebtorsAndCreditors(QWidget *parent = nullptr);

    void OnFrameShow();
    void RefreshAllGrids();
};
