#include "WindowForms.h"

#include "AccountsManager.h"
#include "AccountsReport.h"
#include "AskToChangeApp.h"
#include "DebCreTransaction.h"
#include "FrmCategories.h"
#include "FrmLogin.h"
#include "FrmPreferences.h"
#include "IncExpReport.h"
#include "MainWindow.h"
#include "NewAccount.h"
#include "NewCheque.h"
#include "NewDebCre.h"
#include "NewTransaction.h"
#include "Selectors.h"
#include "Splash.h"
#include "Startup.h"
#include "TransSmryReport.h"
#include "UpdateCheque.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

TfrmLogin *frmLogin = nullptr;
TfrmPreferences *frmPreferences = nullptr;

namespace {

QHash<Form, QDialog *> &dialogs()
{
    static QHash<Form, QDialog *> map;
    return map;
}

template <typename T>
T *make(Form form)
{
    auto *dialog = new T(frmMain);
    dialogs().insert(form, dialog);
    return dialog;
}

} // namespace

void CreateForms()
{
    frmMain = new TfrmMain;
    frmSplash = new TfrmSplash;
    frmAccountsManager = make<TfrmAccountsManager>(Form::AccountsManager);
    frmNewAccount = new TfrmNewAccount(frmMain);
    frmLogin = make<TfrmLogin>(Form::Login);
    frmPreferences = make<TfrmPreferences>(Form::Preferences);
    frmNewTransaction = make<TfrmNewTransaction>(Form::NewTransaction);
    frmCategories = make<TfrmCategories>(Form::Categories);
    frmCategorySelector = new TfrmCategorySelector(frmMain);
    frmCategoryTypeSelector = new TfrmCategoryTypeSelector(frmMain);
    frmAccountsSelector = new TfrmAccountsSelector(frmMain);
    frmAccountsReport = make<TfrmAccountsReport>(Form::AccountsReport);
    frmTransSmryReport = make<TfrmTransSmryReport>(Form::TransSmryReport);
    frmIncExpReport = make<TfrmIncExpReport>(Form::IncExpReport);
    frmNewDebCre = make<TfrmNewDebCre>(Form::NewDebCre);
    frmDebCreTransaction = make<TfrmDebCreTransaction>(Form::DebCreTransaction);
    frmNewCheque = make<TfrmNewCheque>(Form::NewCheque);
    frmUpdateCheque = make<TfrmUpdateCheque>(Form::UpdateCheque);
    frmAskToChangeApp = new TfrmAskToChangeApp(frmMain);
}

void DestroyForms()
{
    delete frmSplash;
    frmSplash = nullptr;
    delete frmMain; // owns every dialog
    frmMain = nullptr;
    dialogs().clear();
    frmAccountsManager = nullptr;
    frmNewAccount = nullptr;
    frmLogin = nullptr;
    frmPreferences = nullptr;
    frmNewTransaction = nullptr;
    frmCategories = nullptr;
    frmCategorySelector = nullptr;
    frmCategoryTypeSelector = nullptr;
    frmAccountsSelector = nullptr;
    frmAccountsReport = nullptr;
    frmTransSmryReport = nullptr;
    frmIncExpReport = nullptr;
    frmNewDebCre = nullptr;
    frmDebCreTransaction = nullptr;
    frmNewCheque = nullptr;
    frmUpdateCheque = nullptr;
    frmAskToChangeApp = nullptr;
}

void ShowMainForm()
{
    frmMain->show();
}

bool ExecForm(Form form)
{
    QDialog *dialog = dialogs().value(form);
    if (!dialog)
        return false;
    dialog->exec();
    return true;
}

void WriteMaintenanceTool()
{
    if (QFile::exists(MaintenanceToolFileName))
        return;
    QFile resource(QStringLiteral(":/RCMaintainFile"));
    if (!resource.open(QIODevice::ReadOnly))
        return;
    QFile tool(MaintenanceToolFileName);
    if (!tool.open(QIODevice::WriteOnly))
        return;
    tool.write(resource.readAll());
    tool.close();
    tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
}

void StartMaintenanceTool()
{
    if (!QFile::exists(MaintenanceToolFileName))
        return;
    QProcess::startDetached(QFileInfo(MaintenanceToolFileName).absoluteFilePath(),
                            {QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
}
