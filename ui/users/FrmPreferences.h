/*
 * Declares the preferences dialog, whose widgets are public members that the implementation
 * creates in its page builders and the constructor. The private builders must run before any
 * widget pointer is used. FormShow reloads the widgets on every show, and the click slots act on
 * them.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The preferences dialog: window behaviour, the demo-database question, the
// dashboard's widgets, and the users. Created once and shown with exec();
// after OK, PreferencesChanged is true.
class TfrmPreferences : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPreferences(QWidget *parent = nullptr);

    QTreeWidget *treePreferences;
    QStackedWidget *tbctrlPreferences;
    QWidget *tabGeneral;
    QWidget *tabWidget;
    QWidget *tabUsers;

    QCheckBox *chMinimizeToTray;
    QCheckBox *chConfirmOnCLose;
    QCheckBox *chAutoUpdate;
    QCheckBox *chAskForDemoDB;

    QCheckBox *ChWigAccBalance;
    QCheckBox *ChWigVatAcc;
    QCheckBox *ChWigDebCre;
    QCheckBox *ChWigChequesToDep;
    QCheckBox *ChWigLastTrans;
    QCheckBox *ChWigTransSmry;

    QGroupBox *groupChPassword;
    QComboBox *cbUserName;
    QLineEdit *ebPassword;
    QLineEdit *ebConfirmPassword;
    QPushButton *btnChPass;

    QGroupBox *groupAddUsers;
    QLineEdit *edNewUser;
    QComboBox *coUserType;
    QLineEdit *edNewUserPass;
    QLineEdit *edNewUserConPass;
    QPushButton *btnAddUser;

    QPushButton *btnCancel;
    QPushButton *btnOK;

public slots:
    void FormShow();
    void treePreferencesChange(QTreeWidgetItem *current);
    void btnOKClick();
    void btnCancelClick();
    void btnChPassClick();
    void btnAddUserClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Each builder creates one page and sets the member pointers for the widgets on it.
    QWidget *buildGeneralPage();
    QWidget *buildWidgetPage();
    QWidget *buildUsersPage();
    void fillUserNames();

    // The tree items are compared with the current item to choose which page the stacked widget
    // shows.
    QTreeWidgetItem *itemRoot;
    QTreeWidgetItem *itemGeneral;
    QTreeWidgetItem *itemWidgets;
    QTreeWidgetItem *itemUsers;
};
