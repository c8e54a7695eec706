// Grabs the pictures of the manual that the window shooters do not make: the
// main window on each toolbar page, a dialog on another transaction kind, and
// dialogs opened from dialogs, all on the demo book:
// shoot_manual <folder>. scripts/manual-shots.sh runs it.
#include "AccountsManager.h"
#include "AccountsReport.h"
#include "BookFixture.h"
#include "FrmLogin.h"
#include "Globals.h"
#include "MainWindow.h"
#include "ModalDriver.h"
#include "NewTransaction.h"
#include "RunWithDemoDB.h"
#include "WindowForms.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

namespace {

QString folder;

void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

void save(QWidget *widget, const QString &name)
{
    settle();
    if (!widget->grab().save(folder + u'/' + name + QStringLiteral(".png")))
        qFatal("cannot save %s", qPrintable(name));
}

// Opens a dialog modally, lets `prepare` set it up, grabs it and closes it.
void shootModal(Form form, const QString &name, const std::function<void(QWidget *)> &prepare = {})
{
    WhenModalShown([&](QWidget *dialog) {
        if (prepare)
            prepare(dialog);
        save(dialog, name);
        qobject_cast<QDialog *>(dialog)->reject();
    });
    ExecForm(form);
}

void choose(QWidget *dialog, const char *list, const QString &text)
{
    auto *combo = Child<QComboBox>(dialog, list);
    combo->setCurrentIndex(combo->findText(text));
}

// A transaction of the kind as the user has it ready to add.
void fillTransaction(QWidget *dialog, int kind, const QString &from, const QString &to, double amount,
                     const QString &category, const QString &tax = {})
{
    Child<QComboBox>(dialog, "CoTranType")->setCurrentIndex(kind);
    choose(dialog, "coAcc1", from);
    choose(dialog, "coAcc2", to);
    Child<QDoubleSpinBox>(dialog, "edAmount")->setValue(amount);
    auto *tree = Child<QTreeWidget>(dialog, "treeCategories");
    const QList<QTreeWidgetItem *> found = tree->findItems(category, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        tree->setCurrentItem(found.first());
    if (!tax.isEmpty())
        choose(dialog, "coVATAcc", tax);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    OpenBook demo([](TestBook &files) {
        DatabaseFileName = DemoDatabaseFileName;
        SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
        IsDemoDatabase = true;
    });
    MessageRecorder messages; // the login's note that nobody has a password yet
    {
        TfrmRunWithDemoDB prompt;
        prompt.show();
        save(&prompt, QStringLiteral("demo-prompt"));
    }
    LoggedUserName.clear();
    CreateForms();
    ShowMainForm();
    frmMain->setWindowState(Qt::WindowNoState);
    frmMain->resize(1100, 640);
    settle();

    auto *pages = frmMain->findChild<QTabWidget *>(QStringLiteral("ToolBarPage"));
    pages->setCurrentWidget(Child<QWidget>(frmMain, "tlbrPageHome"));
    save(frmMain, QStringLiteral("main-window"));
    pages->setCurrentWidget(Child<QWidget>(frmMain, "tlbrPageReports"));
    save(pages, QStringLiteral("toolbar-reports"));
    pages->setCurrentWidget(Child<QWidget>(frmMain, "tlbrPageDebCre"));
    save(frmMain, QStringLiteral("debtors-creditors"));
    // The bank account's last month, an entry selected.
    pages->setCurrentWidget(Child<QWidget>(frmMain, "tlbrPageAccounting"));
    choose(frmMain, "tbTransSmryCoAcc", QStringLiteral("City Bank Current"));
    Child<QComboBox>(frmMain, "tbTransSmryCoDatePresets")->setCurrentIndex(3);
    settle();
    Child<QTableView>(frmMain, "tbTransSmryGrid")->selectRow(0);
    save(frmMain, QStringLiteral("transactions-view"));
    pages->setCurrentWidget(Child<QWidget>(frmMain, "tlbrPageHome"));

    shootModal(Form::NewTransaction, QStringLiteral("new-transaction"), [](QWidget *dialog) {
        fillTransaction(dialog, 0, QStringLiteral("City Bank Current"), QStringLiteral("Product Sales"), 1150,
                        QStringLiteral("Retail"), QStringLiteral("VAT Output 15%"));
    });
    shootModal(Form::NewTransaction, QStringLiteral("new-transaction-transfer"), [](QWidget *dialog) {
        fillTransaction(dialog, 2, QStringLiteral("Shop Till"), QStringLiteral("City Bank Current"), 600,
                        QStringLiteral("Uncategorized"));
    });
    shootModal(Form::NewTransaction, QStringLiteral("new-transaction-tax-payment"), [](QWidget *dialog) {
        fillTransaction(dialog, 3, QStringLiteral("City Bank Current"), QStringLiteral("VAT Output 15%"), 2472.01,
                        QStringLiteral("Taxes"));
    });

    // The new account dialog, opened from the accounts manager.
    shootModal(Form::AccountsManager, QStringLiteral("accounts-manager"), [](QWidget *manager) {
        WhenModalShown(
            [](QWidget *account) {
                save(account, QStringLiteral("new-account"));
                qobject_cast<QDialog *>(account)->reject();
            },
            manager);
        Child<QPushButton>(manager, "btnAdd")->click();
    });

    // The preview of the accounts report.
    shootModal(Form::AccountsReport, QStringLiteral("accounts-report"), [](QWidget *report) {
        WhenModalShown(
            [](QWidget *preview) {
                preview->resize(900, 700);
                save(preview, QStringLiteral("report-preview"));
                qobject_cast<QDialog *>(preview)->reject();
            },
            report);
        Child<QPushButton>(report, "btnShowReport")->click();
    });

    // The login as a book with passwords of its own shows it.
    Accounting->AddUser(QStringLiteral("Bookkeeper"), QStringLiteral("a password of their own"), 1);
    WhenModalShown([](QWidget *login) {
        save(login, QStringLiteral("login"));
        qobject_cast<QDialog *>(login)->reject();
    });
    frmLogin->Authenticate();

    DestroyForms();
    return 0;
}
