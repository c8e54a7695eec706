#pragma once

#include <QWidget>

class QLabel;

// The borderless start-up window with its status line.
class TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *parent = nullptr);

    void ChangeStatus(const QString &text);

    QLabel *SplashImage;
    QLabel *lblVersion;
    QLabel *lblStatus;
};

extern TfrmSplash *frmSplash;
