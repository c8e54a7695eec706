/*
 * Implements the preferences dialog as a tree of section names beside a stacked set of pages,
 * where picking a tree item shows its page. Every non-spontaneous show loads the check boxes from
 * SettingsFile and the user store, refills the user list according to LoggedUserType, and clears
 * all password and name fields. OK writes every check box back and closes the dialog. The Users
 * page acts at once and not on OK: Save and Add go straight to Accounting and report the outcome
 * in a message box, so Cancel does not undo them.
 */
#include "FrmPreferences.h"

#include "Accounting.h"
#include "AppData.h"
#include "ColumnLengths.h"
#include "DbErrorGuard.h"
#include "Globals.h"
#include "Log.h"
#include "Messages.h"
#include "SettingsFile.h"
#include "UserStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Every SettingsFile key this dialog reads or writes lives under this one section.
const QString kSection = QStringLiteral("UMainForm");

// The object name is set so the box can be found by name, like the ones built directly in the
// pages.
QCheckBox *checkBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// With secret set, the typed text is masked; the placeholder shows while the field is empty.
QLineEdit *edit(const QString &name, const QString &hint, bool secret, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(name);
    line->setPlaceholderText(hint);
    if (secret) {
        line->setEchoMode(QLineEdit::Password);
        line->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    return line;
}

// Scales the label's current point size by 1.4, so a 9 pt default font gives a 12.6 pt bold
// heading.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.4);
    label->setFont(font);
    return label;
}

// The per-user value is a 32-bit integer used as a boolean; older stores may
// hold it as text.
bool flagValue(const QVariant &value)
{
    // Numbers go by zero or non-zero, so 1 gives true and the text "0" gives false. Text that is
    // not a number falls back to QVariant's own conversion, so "true" gives true.
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    return isNumber ? number != 0 : value.toBool();
}

// The engine's refusal, or its failure, which the log keeps as `what` and
// the database's text.
void userNotStored(const QString &what)
{
    // The database text is logged only when there is some, but the failure dialog is shown in
    // every case.
    const TLastAccountingError &error = Accounting->LastAccountingError;
    if (!error.DatabaseMessage.isEmpty())
        qCWarning(lcUi).noquote() << what << error.DatabaseMessage;
    ShowEngineFailure(error);
}

} // namespace

TfrmPreferences::TfrmPreferences(QWidget *parent)
    : QDialog(parent)
{
    // The dialog is modal with a fixed size, so its layout must settle before setFixedSize below.
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    treePreferences = new QTreeWidget(this);
    treePreferences->setObjectName(QStringLiteral("treePreferences"));
    treePreferences->setHeaderHidden(true);
    treePreferences->setColumnCount(1);
    treePreferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treePreferences->setFixedWidth(150);
    // The three child items are compared by pointer in treePreferencesChange to pick a page. The
    // root item selects nothing.
    itemRoot = new QTreeWidgetItem(treePreferences, {QStringLiteral("Preferences")});
    itemGeneral = new QTreeWidgetItem(itemRoot, {QStringLiteral("General")});
    itemWidgets = new QTreeWidgetItem(itemRoot, {QStringLiteral("Widgets")});
    itemUsers = new QTreeWidgetItem(itemRoot, {QStringLiteral("Users")});
    itemRoot->setExpanded(true);

    tbctrlPreferences = new QStackedWidget(this);
    tbctrlPreferences->setObjectName(QStringLiteral("tbctrlPreferences"));
    // The builders must run before the connect calls at the end, because they create btnChPass and
    // btnAddUser.
    tabGeneral = buildGeneralPage();
    tabWidget = buildWidgetPage();
    tabUsers = buildUsersPage();
    tbctrlPreferences->addWidget(tabGeneral);
    tbctrlPreferences->addWidget(tabWidget);
    tbctrlPreferences->addWidget(tabUsers);
    tbctrlPreferences->setCurrentWidget(tabGeneral);
    // Making itemGeneral current here matches the page set just above, so tree and page agree from
    // the start.
    treePreferences->setCurrentItem(itemGeneral);

    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto *pages = new QHBoxLayout;
    pages->addWidget(treePreferences);
    pages->addWidget(tbctrlPreferences, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pages);
    layout->addLayout(buttons);
    // Fixes the size to the layout's own hint, widened to at least 600 pixels when the hint is
    // narrower.
    setFixedSize(sizeHint().expandedTo(QSize(600, 0)));

    connect(treePreferences, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { treePreferencesChange(current); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmPreferences::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPreferences::btnCancelClick);
    // These buttons exist only once buildUsersPage has run above.
    connect(btnChPass, &QPushButton::clicked, this, &TfrmPreferences::btnChPassClick);
    connect(btnAddUser, &QPushButton::clicked, this, &TfrmPreferences::btnAddUserClick);
}

QWidget *TfrmPreferences::buildGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabGeneral"));
    chMinimizeToTray = checkBox(QStringLiteral("chMinimizeToTray"), QStringLiteral("Minimize to Tray"), page);
    chConfirmOnCLose = checkBox(QStringLiteral("chConfirmOnCLose"), QStringLiteral("Confirm on Close"), page);
    chAutoUpdate = checkBox(QStringLiteral("chAutoUpdate"), QStringLiteral("Update automatically"), page);
    chAskForDemoDB = checkBox(QStringLiteral("chAskForDemoDB"), QStringLiteral("Ask to run with the Demo Database"),
                              page);

    auto *resetTitle = new QLabel(QStringLiteral("How to Reset Settings:"), page);
    QFont bold = resetTitle->font();
    bold.setBold(true);
    resetTitle->setFont(bold);
    auto *resetText = new QLabel(
        QStringLiteral("Close the application, delete the \u201CSettings.ini\u201D file and open the application."),
        page);
    resetText->setWordWrap(true);

    // The four boxes are stacked in the same order as they are created.
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("General Settings"), page));
    layout->addSpacing(6);
    for (QCheckBox *box : {chMinimizeToTray, chConfirmOnCLose, chAutoUpdate, chAskForDemoDB})
        layout->addWidget(box);
    layout->addSpacing(16);
    layout->addWidget(resetTitle);
    layout->addWidget(resetText);
    layout->addStretch();
    return page;
}

QWidget *TfrmPreferences::buildWidgetPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabWidget"));
    ChWigAccBalance = checkBox(QStringLiteral("ChWigAccBalance"), QStringLiteral("Account Balance"), page);
    ChWigVatAcc = checkBox(QStringLiteral("ChWigVatAcc"), QStringLiteral("VAT Accounts"), page);
    ChWigDebCre = checkBox(QStringLiteral("ChWigDebCre"), QStringLiteral("Debtors and Creditors"), page);
    ChWigChequesToDep = checkBox(QStringLiteral("ChWigChequesToDep"), QStringLiteral("Cheques to Deposit"), page);
    ChWigLastTrans = checkBox(QStringLiteral("ChWigLastTrans"), QStringLiteral("Last Transactions"), page);
    ChWigTransSmry = checkBox(QStringLiteral("ChWigTransSmry"), QStringLiteral("Transactions Summary"), page);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Widgets Settings"), page));
    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("Enabled Widgets"), page));
    for (QCheckBox *box :
         {ChWigAccBalance, ChWigVatAcc, ChWigDebCre, ChWigChequesToDep, ChWigLastTrans, ChWigTransSmry})
        layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget *TfrmPreferences::buildUsersPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabUsers"));

    // Both password fields of this group are masked. cbUserName is filled from the database, or
    // with the logged-in name alone, by fillUserNames on every show.
    groupChPassword = new QGroupBox(QStringLiteral("Change Passowrd"), page);
    groupChPassword->setObjectName(QStringLiteral("groupChPassword"));
    cbUserName = new QComboBox(groupChPassword);
    cbUserName->setObjectName(QStringLiteral("cbUserName"));
    cbUserName->setEditable(false);
    ebPassword = edit(QStringLiteral("ebPassword"), QStringLiteral("Password"), true, groupChPassword);
    ebConfirmPassword = edit(QStringLiteral("ebConfirmPassword"), QStringLiteral("Confirm Password"), true,
                             groupChPassword);
    btnChPass = new QPushButton(QStringLiteral("&Save"), groupChPassword);
    btnChPass->setObjectName(QStringLiteral("btnChPass"));
    auto *changeLayout = new QGridLayout(groupChPassword);
    changeLayout->addWidget(cbUserName, 0, 0, 1, 2);
    changeLayout->addWidget(ebPassword, 1, 0);
    changeLayout->addWidget(ebConfirmPassword, 1, 1);
    changeLayout->addWidget(btnChPass, 2, 1, Qt::AlignRight);

    groupAddUsers = new QGroupBox(QStringLiteral("Add Users"), page);
    groupAddUsers->setObjectName(QStringLiteral("groupAddUsers"));
    edNewUser = edit(QStringLiteral("edNewUser"), QStringLiteral("New User Name"), false, groupAddUsers);
    // Limits the typed name to the database column length, so AddUser never gets a name longer
    // than the column.
    edNewUser->setMaxLength(ColumnLength::UserName);
    coUserType = new QComboBox(groupAddUsers);
    coUserType->setObjectName(QStringLiteral("coUserType"));
    coUserType->setEditable(false);
    // The item index is passed to AddUser as the user type: 0 for Administrator, 1 for User. This
    // matches the test LoggedUserType == 0 for an admin.
    coUserType->addItems({QStringLiteral("Administrator"), QStringLiteral("User")});
    auto *typeLabel = new QLabel(QStringLiteral("New User Type"), groupAddUsers);
    typeLabel->setStyleSheet(QStringLiteral("color: grey; font-style: italic;"));
    edNewUserPass = edit(QStringLiteral("edNewUserPass"), QStringLiteral("Password"), true, groupAddUsers);
    edNewUserConPass = edit(QStringLiteral("edNewUserConPass"), QStringLiteral("Confirm Password"), true,
                            groupAddUsers);
    btnAddUser = new QPushButton(QStringLiteral("&Add"), groupAddUsers);
    btnAddUser->setObjectName(QStringLiteral("btnAddUser"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(coUserType, 1);
    typeRow->addWidget(typeLabel);
    auto *addLayout = new QGridLayout(groupAddUsers);
    addLayout->addWidget(edNewUser, 0, 0);
    addLayout->addLayout(typeRow, 0, 1);
    addLayout->addWidget(edNewUserPass, 1, 0);
    addLayout->addWidget(edNewUserConPass, 1, 1);
    addLayout->addWidget(btnAddUser, 2, 1, Qt::AlignRight);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(heading(QStringLiteral("Users"), page));
    layout->addWidget(groupChPassword);
    layout->addWidget(groupAddUsers);
    layout->addStretch();
    return page;
}

void TfrmPreferences::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example a restore after minimizing. It
    // skips the recentring and the reload, so values being edited are kept.
    if (event->spontaneous())
        return;
    QRect area;
    // Centres on the main window while it is visible, otherwise on the primary screen's usable
    // area. With neither, the position is left unchanged.
    if (auto *main = qobject_cast<QWidget *>(MainWindowHandle.data()); main && main->isVisible())
        area = main->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
    // FormShow runs after the move, so the dialog is positioned before its contents load.
    FormShow();
}

void TfrmPreferences::FormShow()
{
    itemRoot->setExpanded(true);

    // A key missing from the file reads as true, so on a first run every widget and option starts
    // checked.
    ChWigAccBalance->setChecked(SettingsFile->readBool(kSection, QStringLiteral("wigAccBalance"), true));
    ChWigVatAcc->setChecked(SettingsFile->readBool(kSection, QStringLiteral("wigVatAcc"), true));
    ChWigDebCre->setChecked(SettingsFile->readBool(kSection, QStringLiteral("wigDebCre"), true));
    ChWigChequesToDep->setChecked(SettingsFile->readBool(kSection, QStringLiteral("wigChequesToDep"), true));
    ChWigLastTrans->setChecked(SettingsFile->readBool(kSection, QStringLiteral("wigLastTrans"), true));
    ChWigTransSmry->setChecked(SettingsFile->readBool(kSection, QStringLiteral("wigTransSmry"), true));
    chMinimizeToTray->setChecked(SettingsFile->readBool(kSection, QStringLiteral("MinimizeToTray"), true));
    chConfirmOnCLose->setChecked(SettingsFile->readBool(kSection, QStringLiteral("ConfirmOnClose"), true));
    chAutoUpdate->setChecked(SettingsFile->readBool(kSection, QStringLiteral("AutoUpdate"), true));

    // Refilling the list also sets what a limited user can see on the Users page.
    fillUserNames();

    // These fields are cleared on every show, so no typed password survives a close and reopen.
    for (QLineEdit *line : {ebPassword, ebConfirmPassword, edNewUser, edNewUserPass, edNewUserConPass})
        line->clear();
    coUserType->setCurrentIndex(0);

    // The demo-database flag is kept in the user store, not in SettingsFile. If the store reports
    // an error or lacks the key, the box keeps whatever state it had before.
    const auto store = OpenUserStore();
    if (store->status() == QSettings::NoError && store->contains(ShowDemoDBMegKey))
        chAskForDemoDB->setChecked(flagValue(store->value(ShowDemoDBMegKey)));
}

void TfrmPreferences::fillUserNames()
{
    cbUserName->clear();
    // A LoggedUserType of 0 means an administrator. Any other value gets the limited page.
    const bool admin = LoggedUserType == 0;
    cbUserName->setEnabled(admin);
    groupAddUsers->setVisible(admin);
    if (!admin) {
        // A limited user sees only their own name, in a disabled list, with the add-user group
        // hidden.
        cbUserName->addItem(LoggedUserName);
        cbUserName->setCurrentIndex(0);
        setWindowTitle(QStringLiteral("Preferences - Limited Settings - You are not an Admin User"));
        return;
    }
    // The names arrive sorted by USERNAME, and the combo keeps that order.
    GuardDb([&] {
        const std::unique_ptr<Query> query = AppData->CreateQuery();
        query->setSql(QStringLiteral("select USERNAME from MULTIUSER order by USERNAME"));
        query->open();
        for (query->first(); !query->eof(); query->next())
            cbUserName->addItem(query->text(QStringLiteral("USERNAME")));
    });
    // An empty result leaves no selection (index -1), which btnChPassClick rejects.
    cbUserName->setCurrentIndex(cbUserName->count() > 0 ? 0 : -1);
}

void TfrmPreferences::treePreferencesChange(QTreeWidgetItem *current)
{
    // Any other item, including the root, leaves the current page as it is.
    if (current == itemGeneral)
        tbctrlPreferences->setCurrentWidget(tabGeneral);
    else if (current == itemWidgets)
        tbctrlPreferences->setCurrentWidget(tabWidget);
    else if (current == itemUsers)
        tbctrlPreferences->setCurrentWidget(tabUsers);
}

void TfrmPreferences::btnOKClick()
{
    // The flag is set before any write, so the caller sees it after OK even if a write goes wrong.
    PreferencesChanged = true;

    SettingsFile->writeBool(kSection, QStringLiteral("wigAccBalance"), ChWigAccBalance->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("wigVatAcc"), ChWigVatAcc->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("wigDebCre"), ChWigDebCre->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("wigChequesToDep"), ChWigChequesToDep->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("wigLastTrans"), ChWigLastTrans->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("wigTransSmry"), ChWigTransSmry->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("MinimizeToTray"), chMinimizeToTray->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("ConfirmOnClose"), chConfirmOnCLose->isChecked());
    SettingsFile->writeBool(kSection, QStringLiteral("AutoUpdate"), chAutoUpdate->isChecked());
    // The nine keys are flushed together once all are written.
    SettingsFile->flush();

    const auto store = OpenUserStore();
    if (store->status() == QSettings::NoError) {
        // Stored as the integer 1 or 0, the form flagValue reads first. When the store reports an
        // error, the flag is skipped without a message and the dialog still closes.
        store->setValue(ShowDemoDBMegKey, chAskForDemoDB->isChecked() ? 1 : 0);
        store->sync();
    }

    accept();
}

void TfrmPreferences::btnCancelClick()
{
    reject();
}

void TfrmPreferences::btnChPassClick()
{
    const QString userName = cbUserName->currentText();
    const QString password = ebPassword->text().trimmed();
    // A negative index means the list is empty or has no selection. The new password is checked
    // after trimming, so spaces alone count as empty.
    if (cbUserName->currentIndex() < 0 || userName.isEmpty() || password.isEmpty()) {
        ShowError(QStringLiteral("Please enter the Username and the new Password."));
        return;
    }
    // The confirmation is trimmed too, so "abc " and "abc" match.
    if (ebConfirmPassword->text().trimmed() != password) {
        ShowError(QStringLiteral("Confirm password dose not match."));
        return;
    }
    // The disabled list is not the guard: the engine lets a limited user
    // change only their own password.
    if (!Accounting->ChangePassword(userName, password)) {
        // On failure the typed fields are kept so the user can retry.
        userNotStored(QStringLiteral("The password of %1 was not changed:").arg(userName));
        return;
    }
    qCInfo(lcUi).noquote() << "Password changed for" << userName;
    ShowInfo(QStringLiteral("Password Changed."));
    ebPassword->clear();
    ebConfirmPassword->clear();
}

void TfrmPreferences::btnAddUserClick()
{
    // The add-user group is hidden for limited users. This check also stops the slot when it is
    // reached some other way.
    if (LoggedUserType != 0) {
        ShowError(QStringLiteral("Only an Administrator can add Users."));
        return;
    }
    const QString userName = edNewUser->text().trimmed();
    const QString password = edNewUserPass->text().trimmed();
    if (userName.isEmpty() || password.isEmpty()) {
        ShowError(QStringLiteral("Please enter the Username and the Password."));
        return;
    }
    if (edNewUserConPass->text().trimmed() != password) {
        ShowError(QStringLiteral("Confirm password dose not match."));
        return;
    }
    // The type is the combo index, 0 for Administrator and 1 for User.
    if (!Accounting->AddUser(userName, password, coUserType->currentIndex())) {
        userNotStored(QStringLiteral("User %1 was not added:").arg(userName));
        return;
    }
    qCInfo(lcUi).noquote() << "User added:" << userName;
    ShowInfo(QStringLiteral("New User Added."));
    // Reloading refreshes the user list with the new name and clears the fields. It also resets
    // every check box from the stored settings, which drops unsaved changes on the other pages.
    FormShow();
}
