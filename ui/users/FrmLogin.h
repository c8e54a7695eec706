#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The login dialog. Created once; the main window runs Authenticate at its
// first show and reads Authenticated afterwards.
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // Runs the login; on success LoggedUserName and LoggedUserType are set.
    // Returns Authenticated.
    bool Authenticate();

    void done(int result) override; // every way of closing ends in FormClose

    // A user is logged in for this run.
    bool Authenticated = false;

    QComboBox *cbUserName;
    QLabel *lblDefaultPass;
    QLineEdit *ebPassword;
    QLabel *lblMessage;
    QPushButton *btnCancel;
    QPushButton *btnLogin;
    QTimer *BringToFrontTimer;
    QTimer *IncPassTimer;

public slots:
    void FormShow();
    void FormClose();
    void BringToFrontTimerTimer();
    void btnLoginClick();
    void btnCancelClick();
    void ebPasswordKeyUp(int key);
    void IncPassTimerTimer();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TUserEntry
    {
        QString Name;
        QString Password; // the stored value
        int Type = 0;
    };
    // One entry per position of cbUserName; alive during Authenticate only.
    QList<TUserEntry> UserList;
};
