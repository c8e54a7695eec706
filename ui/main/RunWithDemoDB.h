/*
 * Declares the demo-book question dialog. AskTheUser shows it modally and returns UserAgree, and
 * the public check box tells the caller whether to ask again at later starts.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

// The start-up question whether to run with the demo book.
class TfrmRunWithDemoDB : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmRunWithDemoDB(QWidget *parent = nullptr);

    bool AskTheUser();

    bool UserAgree = false;
    QLabel *lbl;
    QLabel *Label2;
    QLabel *Label1;
    QCheckBox *chDoNotShow;
    QPushButton *btnNo;
    QPushButton *btnYes;
    QTimer *BringToFrontTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private slots:
    void btnYesClick();
    void btnNoClick();
    void BringToFrontTimerTimer();
};
