#include "WindowForms.h"

#include "AccountsManager.h"
#include "AccountsReport.h"
#include "AskToChangeApp.h"
#include "DebCreTransaction.h"
#include "FrmCategories.h"
#include "FrmLogin.h"
#include "FrmPreferences.h"
#include "History.h"
#include "ImportStatement.h"
#include "IncExpReport.h"
#include "LedgerExport.h"
#include "Log.h"
#include "MainWindow.h"
#include "NewAccount.h"
#include "NewCheque.h"
#include "NewDebCre.h"
#include "NewTransaction.h"
#include "Platform.h"
#include "SafeFiles.h"
#include "Selectors.h"
#include "Splash.h"
#include "Startup.h"
#include "TerminationSignals.h"
#include "TransSmryReport.h"
#include "UpdateCheque.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <QWindow>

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
    make<TfrmLedgerExport>(Form::LedgerExport);
    frmHistory = make<TfrmHistory>(Form::History);
    make<TfrmImportStatement>(Form::ImportStatement);
    frmAskToChangeApp = new TfrmAskToChangeApp(frmMain);
    QObject::connect(frmNewTransaction, &TfrmNewTransaction::accountsManagerRequested, frmNewTransaction,
                     [] { ExecForm(Form::AccountsManager); });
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
    frmHistory = nullptr;
    frmAskToChangeApp = nullptr;
}

void ShowMainForm()
{
    frmMain->show();
}

TerminationCloser::TerminationCloser(TerminationSignals &termination)
{
    connect(&termination, &TerminationSignals::terminationRequested, this, &TerminationCloser::close);
}

void TerminationCloser::close(int signal)
{
    // The engine passes a signal on beside the program's own handler: a run
    // is closed once.
    if (m_closing)
        return;
    m_closing = true;
    qCInfo(lcApp) << "Termination signal" << signal << "received: closing";
    QApplication::instance()->installEventFilter(this);
    // Open dialogs and message boxes go as by Escape: nothing they hold is
    // saved, and the code that opened them carries on to its end.
    for (int i = 0; i < 16 && QApplication::activeModalWidget(); ++i)
        QApplication::activeModalWidget()->close();
    closeMainWindow();
}

void TerminationCloser::closeMainWindow()
{
    if (!frmMain) {
        QApplication::quit();
        return;
    }
    // Closed in the middle of its show (its login runs there), the window
    // would be put on the screen all the same once the show went on.
    const bool showing =
        frmMain->isVisible() && !(frmMain->windowHandle() && frmMain->windowHandle()->isVisible());
    if (showing) {
        QTimer::singleShot(20, this, &TerminationCloser::closeMainWindow);
        return;
    }
    frmMain->CloseWithoutAsking();
}

bool TerminationCloser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Closed once its exec() waits: closed before, it would wait for ever.
    if (widget->isWindow() && widget->isModal())
        QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
    else if (widget == frmMain)
        QMetaObject::invokeMethod(this, &TerminationCloser::closeMainWindow, Qt::QueuedConnection);
    return false;
}

bool ExecForm(Form form)
{
    QDialog *dialog = dialogs().value(form);
    if (!dialog)
        return false;
    dialog->exec();
    return true;
}

bool ShowForm(Form form)
{
    QDialog *window = dialogs().value(form);
    if (!window)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

namespace {

// Writes the tool fresh from the program's own copy; false when it cannot.
bool writeMaintenanceToolTo(const QString &path)
{
    QFile resource(QStringLiteral(":/RCMaintainFile"));
    if (!resource.open(QIODevice::ReadOnly) || !WriteWholeFile(path, resource.readAll()))
        return false;
    return MakeOwnerOnlyProgram(path);
}

} // namespace

void WriteMaintenanceTool()
{
    if (!QFile::exists(MaintenanceToolPath()))
        writeMaintenanceToolTo(MaintenanceToolPath());
}

void StartMaintenanceTool()
{
    // Only a file written just now, in a folder no one else may write to, is
    // started: whatever lies beside the program may have been put there by
    // someone else.
    QString path = MaintenanceToolPath();
    if (!FolderIsPrivate(QFileInfo(path).absolutePath())) {
        const QString runtime = PrivateRuntimeFolder();
        if (runtime.isEmpty())
            return;
        path = runtime + u'/' + MaintenanceToolFileName;
    }
    if (!writeMaintenanceToolTo(path))
        return;
    QProcess::startDetached(path, {QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
}
