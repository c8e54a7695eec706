#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The borderless start-up window with its status line.
class TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget *parent = nullptr);

    void ChangeStatus(const QString &text);
    // Shows the window and waits (a moment at most) until it is on the screen.
    void ShowNow();
    // The status with a bar of `done` of `total` steps, for long work.
    void ChangeProgress(const QString &text, int done, int total);

    QLabel *SplashImage;
    QLabel *lblVersion;
    QLabel *lblStatus;
    QProgressBar *barProgress; // hidden until ChangeProgress
};

extern TfrmSplash *frmSplash;
