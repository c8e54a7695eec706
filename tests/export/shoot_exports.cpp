// Grabs the export commands where the user meets them, on a small book:
// shoot_exports <folder>
#include "AccountsManager.h"
#include "BookFixture.h"
#include "FrameDebtorsAndCreditors.h"
#include "FrameTransSmry.h"
#include "FrameWidgets.h"
#include "Globals.h"
#include "LedgerExport.h"
#include "ReportEngine.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ReportQueries.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

namespace {

// Writes the window's grab as <name>.png in the folder; qFatal stops the run, so a missing shot
// cannot pass silently.
void save(QWidget *window, const QString &folder, const QString &name)
{
    if (!window->grab().save(folder + u'/' + name + QStringLiteral(".png")))
        qFatal("cannot save %s", qPrintable(name));
}

// The window with the export button's menu open beside it.
void saveWithMenu(QWidget *window, QPushButton *button, const QString &folder, const QString &name)
{
    // The menu is never opened, so it is grabbed on its own and painted below the button. The
    // white canvas grows when the menu reaches past the window's right or bottom edge.
    QPixmap shot = window->grab();
    QMenu *menu = button->menu();
    // Gives the unshown menu its proper size before the grab.
    menu->adjustSize();
    const QPixmap menuShot = menu->grab();
    // The button's bottom-left corner in window coordinates, where an opened menu would appear.
    const QPoint at = button->mapTo(window, QPoint(0, button->height()));
    QPixmap both(std::max(shot.width(), at.x() + menuShot.width()),
                 std::max(shot.height(), at.y() + menuShot.height()));
    both.fill(Qt::white);
    QPainter p(&both);
    p.drawPixmap(0, 0, shot);
    p.drawPixmap(at, menuShot);
    p.end();
    if (!both.save(folder + u'/' + name + QStringLiteral(".png")))
        qFatal("cannot save %s", qPrintable(name));
}

} // namespace

// The folder for the shots is the first argument, or the current directory when none is given.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The callback points the globals at the demo database and its settings file before the book
    // is opened.
    OpenBook book([](TestBook &files) {
        DatabaseFileName = DemoDatabaseFileName;
        SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
        IsDemoDatabase = true;
    });

    TfrmAccountsManager manager;
    manager.show();
    saveWithMenu(&manager, manager.findChild<QPushButton *>(QStringLiteral("AccManagerGridExport")), folder,
                 QStringLiteral("Export-AccountsManager"));

    TframeTransSmry view;
    view.resize(1100, 600);
    view.show();
    view.OnFrameShow();
    saveWithMenu(&view, view.findChild<QPushButton *>(QStringLiteral("tbTransSmryGridExport")), folder,
                 QStringLiteral("Export-TransactionsView"));

    TframeWidgets widgets;
    widgets.resize(1300, 800);
    widgets.show();
    widgets.OnFrameShow();
    save(&widgets, folder, QStringLiteral("Export-Dashboard"));

    TframeDebtorsAndCreditors debtors;
    debtors.resize(1100, 700);
    debtors.show();
    debtors.RefreshAllGrids();
    save(&debtors, folder, QStringLiteral("Export-DebtorsView"));

    TfrmLedgerExport ledger;
    ledger.show();
    save(&ledger, folder, QStringLiteral("Export-LedgerJournal"));

    // The report is prepared before the preview is built; a failed preparation stops the run with
    // its error text.
    auto report = AccSmryReport();
    report->setDataSet(QStringLiteral("AccDataDS"), AccountsSummaryQuery(book.data->SQLConnection, {}));
    QString error;
    if (!report->prepare(error))
        qFatal("%s", qPrintable(error));
    TReportPreview preview(*report);
    preview.show();
    save(&preview, folder, QStringLiteral("Export-ReportPreview"));
    return 0;
}
