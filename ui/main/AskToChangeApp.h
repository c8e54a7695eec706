/*
 * Declares the feedback dialog with its widgets public, so callers can read controls such as
 * chDoNotShow, plus its shared instance pointer.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The feedback prompt shown at exit.
class TfrmAskToChangeApp : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAskToChangeApp(QWidget *parent = nullptr);

    QLabel *lbl;
    QLabel *Label2;
    QLabel *lblEmail;
    QLabel *lblWebsite;
    QCheckBox *chDoNotShow;
    QPushButton *btnClose;

private slots:
    void lblEmailClick();
    void lblWebsiteClick();
    void btnCloseClick();
};

extern TfrmAskToChangeApp *frmAskToChangeApp;
