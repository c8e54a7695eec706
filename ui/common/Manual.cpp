/*
 * Finds the offline manual's folder, maps windows to manual pages, and opens a page, including
 * when F1 is pressed. ManualFolder checks the manual/ folder beside the program first, then the
 * installed folder. ManualUrl joins that folder with a page and splits off its anchor. OpenManual
 * hands the URL to the current opener, a function-local static that SetManualOpener swaps, and
 * shows a message when there is no folder or the opener fails. ManualKey is an application-wide
 * event filter that turns a bare F1 into OpenManual(ManualPageFor) of the widget receiving the
 * key.
 */
#include "Manual.h"

#include "Globals.h"
#include "Log.h"
#include "Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Each window, view and dialog, by class, and the page that explains it.
// A widget without an entry is explained by the page of the window around it.
const QList<QPair<QString, QString>> &windowPages()
{
    // Lookup is a linear search by exact class name in ManualPageOfClass. The order matters only
    // for what ManualWindowClasses returns. A page may carry an anchor after '#'.
    static const QList<QPair<QString, QString>> pages = {
        {QStringLiteral("TfrmMain"), QStringLiteral("main-window.html")},
        {QStringLiteral("TframeWidgets"), QStringLiteral("dashboard.html")},
        {QStringLiteral("TframeTransSmry"), QStringLiteral("transactions-view.html")},
        {QStringLiteral("TframeDebtorsAndCreditors"), QStringLiteral("debtors-creditors.html")},
        {QStringLiteral("TfrmSplash"), QStringLiteral("getting-started.html#starting")},
        {QStringLiteral("TfrmRunWithDemoDB"), QStringLiteral("getting-started.html#demo-book")},
        {QStringLiteral("TfrmLogin"), QStringLiteral("getting-started.html#login")},
        {QStringLiteral("TfrmAskToChangeApp"), QStringLiteral("main-window.html#leaving")},
        {QStringLiteral("TfrmNewTransaction"), QStringLiteral("new-transaction.html")},
        {QStringLiteral("TfrmAccountsManager"), QStringLiteral("accounts.html")},
        {QStringLiteral("TfrmNewAccount"), QStringLiteral("accounts.html#new-account")},
        {QStringLiteral("TfrmAccountsSelector"), QStringLiteral("accounts.html#choosing-accounts")},
        {QStringLiteral("TfrmCategories"), QStringLiteral("categories.html")},
        {QStringLiteral("TfrmCategorySelector"), QStringLiteral("categories.html#choosing-categories")},
        {QStringLiteral("TfrmCategoryTypeSelector"), QStringLiteral("categories.html#choosing-category-types")},
        {QStringLiteral("TfrmNewDebCre"), QStringLiteral("debtors-creditors.html#add-or-update")},
        {QStringLiteral("TfrmDebCreTransaction"), QStringLiteral("debtors-creditors.html#payments")},
        {QStringLiteral("TfrmNewCheque"), QStringLiteral("cheques.html#new-cheque")},
        {QStringLiteral("TfrmUpdateCheque"), QStringLiteral("cheques.html#update-cheques")},
        {QStringLiteral("TfrmHistory"), QStringLiteral("history.html")},
        {QStringLiteral("TfrmHistoryEntry"), QStringLiteral("history.html#entry")},
        {QStringLiteral("TfrmImportStatement"), QStringLiteral("bank-statements.html")},
        {QStringLiteral("TfrmCsvMapping"), QStringLiteral("bank-statements.html#csv-mapping")},
        {QStringLiteral("TfrmAccountsReport"), QStringLiteral("reports.html#accounts-report")},
        {QStringLiteral("TfrmTransSmryReport"), QStringLiteral("reports.html#transactions-report")},
        {QStringLiteral("TfrmIncExpReport"), QStringLiteral("reports.html#cash-flow-report")},
        {QStringLiteral("TReportPreview"), QStringLiteral("reports.html#preview")},
        {QStringLiteral("TfrmLedgerExport"), QStringLiteral("exports.html#ledger-journal")},
        {QStringLiteral("TfrmPreferences"), QStringLiteral("preferences.html")},
    };
    return pages;
}

const QString kMainPage = QStringLiteral("main-window.html");
const QString kIndex = QStringLiteral("index.html");

bool openWithDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

ManualOpener &opener()
{
    // As a function-local static, the default opener exists before its first use and is shared by
    // OpenManual and SetManualOpener.
    static ManualOpener current = openWithDesktop;
    return current;
}

QString withSlash(const QString &folder)
{
    // Keeps folder-plus-page joins correct whether or not the path ends in a slash: "a/b" becomes
    // "a/b/".
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

class ManualKey : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning false lets every other event pass on unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare F1 is taken, so Shift+F1 or Ctrl+F1 still reach the widget. Key presses on
        // non-widget objects also pass, since the page lookup needs a widget.
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        // The key goes to the widget with the focus in the active window.
        OpenManual(ManualPageFor(static_cast<QWidget *>(watched)));
        // Returning true consumes the key, so the focused widget does not act on F1 as well.
        return true;
    }
};

} // namespace

QString InstalledManualFolder()
{
    // cleanPath resolves any ".." in the joined path, so the message names a plain folder.
    return withSlash(QDir::cleanPath(ProgramFolder() + QStringLiteral(QUORBEL_INSTALLED_MANUAL)));
}

QString ManualFolder()
{
    // The folder beside the program wins over the installed one, so a build or portable copy uses
    // its own manual even when an installed manual exists.
    for (const QString &folder : {ProgramFolder() + QStringLiteral("manual/"), InstalledManualFolder()}) {
        // A folder counts only when its index.html is a file; otherwise the next place is tried.
        if (QFileInfo(folder + kIndex).isFile())
            return folder;
    }
    return {};
}

QString ManualPageOfClass(const QString &className)
{
    for (const auto &[name, page] : windowPages()) {
        if (name == className)
            return page;
    }
    return {};
}

QStringList ManualWindowClasses()
{
    QStringList classes;
    for (const auto &entry : windowPages())
        classes << entry.first;
    return classes;
}

QString ManualPageFor(const QWidget *widget)
{
    // Walks up from the widget itself through its parents. The first class with an entry wins, so
    // a dialog's own page beats the page of the window around it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // className gives the widget's most derived class, so only an exact entry matches, not a
        // base class.
        const QString page = ManualPageOfClass(QString::fromLatin1(w->metaObject()->className()));
        if (!page.isEmpty())
            return page;
    }
    return kMainPage;
}

QUrl ManualUrl(const QString &page)
{
    const QString folder = ManualFolder();
    if (folder.isEmpty())
        return {};
    // indexOf returns -1 without a '#', and left(-1) keeps the whole string. So "accounts.html"
    // gives just the file, while "accounts.html#new-account" gives the file "accounts.html" and
    // the fragment "new-account".
    const qsizetype hash = page.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(folder + page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    return url;
}

void OpenManual(const QString &page)
{
    const QUrl url = ManualUrl(page);
    // An empty URL means ManualFolder found no index.html in either place.
    if (url.isEmpty()) {
        qCWarning(lcUi).noquote() << "No manual beside the program nor in" << InstalledManualFolder();
        ShowError(QStringLiteral("The manual is not installed with this copy of Quorbel.\r\n\r\nIt belongs in %1")
                      .arg(QDir::toNativeSeparators(InstalledManualFolder())));
        return;
    }
    // Goes through the replaceable opener, so tests can record the URL instead of starting a
    // viewer.
    if (opener()(url)) {
        qCInfo(lcUi).noquote() << "Manual opened:" << url.toString();
        return;
    }
    qCWarning(lcUi).noquote() << "No viewer opened" << url.toString();
    ShowInfo(QStringLiteral("No program to show the manual could be started.\r\n\r\nThe manual is in %1\r\n"
                            "Open %2 there in a web browser.")
                 .arg(QDir::toNativeSeparators(ManualFolder()), page.section(u'#', 0, 0)));
}

ManualOpener SetManualOpener(ManualOpener replacement)
{
    ManualOpener previous = opener();
    // An empty replacement restores the desktop opener rather than storing an empty function.
    opener() = replacement ? std::move(replacement) : ManualOpener(openWithDesktop);
    return previous;
}

void InstallManualKey(QObject *owner)
{
    // The filter is a child of owner, so it is deleted with owner. Installed on qApp, it sees key
    // presses for every widget before the widget does.
    qApp->installEventFilter(new ManualKey(owner));
}
