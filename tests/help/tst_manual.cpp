/*
 * Checks the built HTML manual against the program, with no viewer ever started. readManual scans
 * each page's raw text with regular expressions into a Page keyed by file name, and missingIn
 * looks a "page#anchor" reference up in that table. The window classes the program creates must
 * each map through ManualPageOfClass to a page and anchor the manual holds, and the manual's own
 * links and pictures must resolve. initTestCase swaps in an opener that records each URL in
 * `opened` and answers with `viewerStarts`, init resets both before each test, and cleanupTestCase
 * puts the replaced opener back.
 */
#include "BookFixture.h"
#include "Globals.h"
#include "MainWindow.h"
#include "Manual.h"
#include "ModalDriver.h"
#include "Splash.h"
#include "TestSupport.h"
#include "WindowForms.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// What one built page holds: its anchors, links and pictures.
struct Page
{
    // A set, so an id written twice on one page counts once and missingIn looks an anchor up
    // directly.
    QSet<QString> ids;
    QStringList links;
    QStringList pictures;
};

QHash<QString, Page> readManual(const QString &folder)
{
    // The patterns read raw text rather than a parsed document: an id is taken from any tag as
    // long as whitespace comes before it, while href and src count only on <a> and <img> tags and
    // only when double-quoted.
    static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]+)\""));
    static const QRegularExpression href(QStringLiteral("<a\\s[^>]*href=\"([^\"]+)\""));
    static const QRegularExpression src(QStringLiteral("<img\\s[^>]*src=\"([^\"]+)\""));
    QHash<QString, Page> pages;
    // entryList gives bare names, so the folder must end with a separator for folder + name to be
    // a path; ManualFolder() is used that way throughout, as the index path check below relies on.
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(folder + name);
        // A page that cannot be read ends the whole run through qFatal instead of failing one
        // test.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        const QString html = QString::fromUtf8(file.readAll());
        Page page;
        for (const auto &m : id.globalMatch(html))
            page.ids.insert(m.captured(1));
        for (const auto &m : href.globalMatch(html))
            page.links << m.captured(1);
        for (const auto &m : src.globalMatch(html))
            page.pictures << m.captured(1);
        // Keyed by the bare file name, such as "index.html", which is the form that links and
        // ManualPageOfClass results take.
        pages.insert(name, page);
    }
    return pages;
}

// A page reference ("a.html#b") that the built manual holds; empty when it
// does, else what is wrong.
QString missingIn(const QHash<QString, Page> &pages, const QString &reference)
{
    // Splits at the first '#': "cheques.html#new-cheque" gives file "cheques.html" and anchor
    // "new-cheque"; with no '#' the anchor is empty and only the page's presence is checked.
    const QString file = reference.section(u'#', 0, 0);
    const QString anchor = reference.section(u'#', 1);
    if (!pages.contains(file))
        return QStringLiteral("no page %1").arg(file);
    // The key is known to exist from the check above.
    if (!anchor.isEmpty() && !pages[file].ids.contains(anchor))
        return QStringLiteral("%1 has no anchor %2").arg(file, anchor);
    return {};
}

// The program's own window classes (Qt's dialogs and message boxes are
// explained by the window that opens them).
bool isOurs(const QObject *object)
{
    // Decided by the first letter alone: a class name starting with 'Q' counts as Qt's, and any
    // other name counts as the program's.
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return !name.startsWith(u'Q');
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

    QList<QUrl> opened;
    // What the recording opener reports back; a test sets it false to act as if no viewer could be
    // started.
    bool viewerStarts = true;
    // The opener that was in place before initTestCase, kept so cleanupTestCase can restore it.
    ManualOpener previous;

private slots:
    void initTestCase()
    {
        // Without a built manual every later check would fail for the same reason, so this stops
        // the run with a clear message.
        QVERIFY2(!ManualFolder().isEmpty(), "the build made no manual beside the program");
        // SetManualOpener returns the opener it replaces, which is how previous gets its value.
        previous = SetManualOpener([this](const QUrl &url) {
            opened << url;
            return viewerStarts;
        });
    }
    void cleanupTestCase() { SetManualOpener(previous); }
    void init()
    {
        opened.clear();
        viewerStarts = true;
    }

    // The windows the program makes at start-up, and those it makes when
    // they are needed, each have a page; every page the program names exists.
    void everyWindowHasAPage()
    {
        OpenBook book;
        MessageRecorder messages;
        CreateForms();
        // Added by name because the search below looks only at frmMain's descendants, which
        // include neither frmMain itself nor the splash.
        QSet<QString> windows = {QStringLiteral("TfrmMain"), QStringLiteral("TfrmSplash")};
        // The class name is what ManualPageOfClass maps, so a dialog's class is collected whether
        // or not it is currently a top-level window.
        for (const QWidget *w : frmMain->findChildren<QWidget *>()) {
            if (isOurs(w) && (w->isWindow() || qobject_cast<const QDialog *>(w)))
                windows.insert(QString::fromLatin1(w->metaObject()->className()));
        }
        // The first three bottom tabs hold views that are not windows; their direct children of
        // the program's own classes are collected as well.
        for (const QWidget *tab : {frmMain->BottomTabPage->widget(0), frmMain->BottomTabPage->widget(1),
                                   frmMain->BottomTabPage->widget(2)}) {
            for (const QWidget *view : tab->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (isOurs(view))
                    windows.insert(QString::fromLatin1(view->metaObject()->className()));
        }
        // Only class names are kept, so the forms can go before the manual is read.
        DestroyForms();
        // Made when they are opened: the demo prompt, the CSV mapping, an
        // entry of the history and a report's preview.
        windows += {QStringLiteral("TfrmRunWithDemoDB"), QStringLiteral("TfrmCsvMapping"),
                    QStringLiteral("TfrmHistoryEntry"), QStringLiteral("TReportPreview")};
        // Fails if a renamed class or a moved tab dropped one of the three views from the search,
        // which would otherwise go unnoticed.
        for (const char *view : {"TframeWidgets", "TframeTransSmry", "TframeDebtorsAndCreditors"})
            QVERIFY2(windows.contains(QString::fromLatin1(view)), view);

        const QHash<QString, Page> pages = readManual(ManualFolder());
        QStringList faults;
        // Each collected class needs a page, and that page, plus its anchor if it has one, must be
        // in the built manual.
        for (const QString &window : std::as_const(windows)) {
            const QString page = ManualPageOfClass(window);
            if (page.isEmpty())
                faults << window + QStringLiteral(": no page");
            else if (const QString missing = missingIn(pages, page); !missing.isEmpty())
                faults << window + QStringLiteral(": ") + missing;
        }
        // The reverse direction: a class the manual's table lists that the program never created
        // here is a stale entry.
        for (const QString &window : ManualWindowClasses())
            if (!windows.contains(window))
                faults << window + QStringLiteral(": has a page but is no window of the program");
        // Faults are gathered first so one failure reports every problem at once.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The built manual links only to pages and anchors it has and shows only
    // pictures it holds.
    void linksAndPicturesHold()
    {
        const QString folder = ManualFolder();
        const QHash<QString, Page> pages = readManual(folder);
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        QStringList faults;
        int pictures = 0;
        for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
            for (const QString &link : it->links) {
                // Any colon marks the link as not relative, as in "https:" or "mailto:".
                if (link.contains(u':'))
                    continue; // another site, or a mail address
                // An in-page link such as "#x" on "a.html" is checked as "a.html#x".
                const QString target = link.startsWith(u'#') ? it.key() + link : link;
                if (const QString missing = missingIn(pages, target); !missing.isEmpty())
                    faults << it.key() + QStringLiteral(": ") + missing;
            }
            for (const QString &picture : it->pictures) {
                ++pictures;
                // The src is taken relative to the manual folder, so pictures in a subfolder
                // resolve as well.
                if (!QFileInfo(folder + picture).isFile())
                    faults << it.key() + QStringLiteral(": no picture ") + picture;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Guards against the src pattern matching nothing at all, which would let the picture loop
        // pass without checking anything.
        QVERIFY(pictures > 10);
    }

    // F1 opens the page of the window, view or dialog it is pressed in; the
    // Help button the manual's contents.
    void keyOpensThePageOfTheWindow()
    {
        // The demo book with its own settings file, so the main window opens on real data as a
        // user would see it.
        OpenBook book([](TestBook &files) {
            DatabaseFileName = DemoDatabaseFileName;
            SettingsFilePath = files.path(QStringLiteral("Demo/Settings.ini"));
            IsDemoDatabase = true;
        });
        MessageRecorder messages;
        LoggedUserName.clear();
        CreateForms();
        ShowMainForm();
        QCoreApplication::sendPostedEvents();

        // Clears the record first and gives an empty QUrl unless exactly one URL was opened, so a
        // press that opens nothing or opens twice fails the comparison.
        const auto pressF1 = [this](QWidget *where) {
            opened.clear();
            QTest::keyClick(where, Qt::Key_F1);
            return opened.size() == 1 ? opened.first() : QUrl();
        };
        QCOMPARE(pressF1(frmMain->ToolBarPage->tabBar()), ManualUrl(QStringLiteral("main-window.html")));
        QCOMPARE(pressF1(frmMain->findChild<QTableView *>(QStringLiteral("tbTransSmryGrid"))),
                 ManualUrl(QStringLiteral("transactions-view.html")));

        const QList<QPair<Form, QString>> dialogs = {
            {Form::NewTransaction, QStringLiteral("new-transaction.html")},
            {Form::ImportStatement, QStringLiteral("bank-statements.html")},
            {Form::NewCheque, QStringLiteral("cheques.html#new-cheque")},
        };
        for (const auto &[form, page] : dialogs) {
            QUrl url;
            WhenModalShown([&](QWidget *dialog) {
                // Sent to the focused widget when there is one, which is where a user's key press
                // would land.
                url = pressF1(dialog->focusWidget() ? dialog->focusWidget() : dialog);
                qobject_cast<QDialog *>(dialog)->reject();
            });
            // ExecForm returns only after the handler above rejects the dialog, so url is set by
            // the time it is compared.
            ExecForm(form);
            QCOMPARE(url, ManualUrl(page));
            // Besides matching ManualUrl, the URL must name a file that exists; toLocalFile drops
            // the fragment, so only the page is checked here.
            QVERIFY2(QFileInfo(url.toLocalFile()).isFile(), qPrintable(url.toString()));
        }

        opened.clear();
        frmMain->findChild<QToolButton *>(QStringLiteral("ToolBarPageHelp"))->click();
        QCOMPARE(opened, QList<QUrl>{ManualUrl(QStringLiteral("index.html"))});
        // The Help button's URL must be the index file of ManualFolder() itself, not just a URL
        // that compares equal.
        QCOMPARE(opened.first().toLocalFile(), ManualFolder() + QStringLiteral("index.html"));
        DestroyForms();
    }

    // With no viewer to start, the user learns where the manual is.
    void noViewerSaysWhereTheManualIs()
    {
        MessageRecorder messages;
        // The opener now reports failure, as if no viewer could be started.
        viewerStarts = false;
        OpenManual(QStringLiteral("bank-statements.html#csv-mapping"));
        // The opener is still tried once, with the anchor kept as the fragment; only then does the
        // single Information message follow, naming the folder in native separators and the page.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().fragment(), QStringLiteral("csv-mapping"));
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().kind, MessageKind::Information);
        QVERIFY(messages.messages.first().text.contains(QDir::toNativeSeparators(ManualFolder())));
        QVERIFY(messages.messages.first().text.contains(QStringLiteral("bank-statements.html")));
    }
};

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
