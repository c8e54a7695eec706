#include "WindowForms.h"

#include "AskToChangeApp.h"
#include "FrmLogin.h"
#include "MainWindow.h"
#include "Splash.h"
#include "Startup.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

TfrmLogin *frmLogin = nullptr;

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
    frmLogin = make<TfrmLogin>(Form::Login);
    frmAskToChangeApp = new TfrmAskToChangeApp(frmMain);
}

void DestroyForms()
{
    delete frmSplash;
    frmSplash = nullptr;
    delete frmMain; // owns every dialog
    frmMain = nullptr;
    dialogs().clear();
    frmLogin = nullptr;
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
