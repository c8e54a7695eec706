/*
 * Builds and tears down the program's shared data module: opening the settings file, connecting to
 * the book's database, listening for other desks' changes and preparing day totals. Construction
 * runs these steps in order, and each one first checks the StartupFailed flag that earlier steps
 * may have set. The settings file is validated by a sentinel key; if the sentinel is missing or
 * wrong, ResetINIFile recreates the file and writeDefaults fills it, reading some id lists through
 * CreateQuery on the shared SQLConnection. Every failure shown to the user ends with the support
 * contact text.
 */
#include "AppData.h"

#include "BookCopies.h"
#include "BooksFolder.h"
#include "DayTotals.h"
#include "Deployment.h"
#include "Events.h"
#include "Globals.h"
#include "Helpers.h"
#include "Log.h"
#include "Messages.h"
#include "ServerConfig.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

// Starts null; nothing in this file assigns it.
TAppData *AppData = nullptr;

namespace {

// Appended to every error shown by this file: a blank line, the support email, then the web site
// on its own line.
QString supportTail()
{
    return QStringLiteral("\r\n\r\n") + SupportEmail + QStringLiteral("\r\n") + SupportWebSite;
}

} // namespace

TAppData::TAppData()
{
    // Installed before DataModuleCreate so that the open inside it already goes through
    // SetBookConnection.
    SQLConnection.beforeConnect = [this](DbConnection &c) { SQLConnectionBeforeConnect(c); };
    DataModuleCreate();
}

TAppData::~TAppData()
{
    // The event listener and settings are released before the connection closes.
    DataModuleDestroy();
    SQLConnection.close();
}

void TAppData::SQLConnectionBeforeConnect(DbConnection &connection)
{
    // Runs before every connect, pointing the connection at the book in BooksFolder with the
    // current file name and demo flag.
    SetBookConnection(connection, BooksFolder(), DatabaseFileName, IsDemoDatabase);
}

std::unique_ptr<Query> TAppData::CreateQuery()
{
    // Each query runs on the one shared connection; the caller owns the returned object.
    return std::make_unique<Query>(SQLConnection);
}

bool TAppData::sentinelIsGood() const
{
    // False when there is no settings file, or the key is absent (read as 0) or holds another
    // value.
    return SettingsFile
        && SettingsFile->readInteger(SettingsSentinelSection, SettingsSentinelKey, 0) == SettingsSentinelValue;
}

void TAppData::openSettingsFile()
{
    if (QFile::exists(SettingsFilePath))
        SettingsFile = std::make_unique<TSettingsFile>(SettingsFilePath);
    else
        ResetINIFile();

    // A file that opens but lacks the sentinel gets one rebuild; the flag is cleared first so the
    // rebuild starts from a clean state.
    StartupFailed = !sentinelIsGood();
    if (StartupFailed) {
        StartupFailed = false;
        ResetINIFile();
    }
    // The final verdict rests on the sentinel alone, overriding any flag ResetINIFile set; a
    // rebuild that did not leave a good sentinel stops start-up here.
    StartupFailed = !sentinelIsGood();
    if (StartupFailed) {
        qCWarning(lcFiles).noquote() << "Start-up stopped: the settings file" << SettingsFilePath
                                     << "cannot be read or rebuilt";
        ShowError(QStringLiteral("Failed to Read from \"Settings.ini\" File.\r\nPlease try moving the Application to "
                                 "another Location or contact us.")
                  + supportTail());
    }
}

void TAppData::DataModuleCreate()
{
    openSettingsFile();
    // Nothing touches the database if the settings could not be read.
    if (StartupFailed)
        return;

    SQLConnection.close();
    // A served book's desk is told what the server said, in our words.
    QString why = QStringLiteral("Please try moving the Application to another Location or contact us.");
    try {
        SQLConnection.open();
        QString missing;
        // A served connection can succeed yet point at a foreign database; closing it sends this
        // case to the failure branch below, with missing carrying what the check reported.
        if (ProgramBookIsServed() && !HoldsTheBooksTables(SQLConnection, missing)) {
            qCWarning(lcApp).noquote() << "Start-up stopped: the served database is no book:" << missing;
            why = QStringLiteral("The database the server gave is no book of this program: %1").arg(missing);
            SQLConnection.close();
        }
    } catch (const DbError &e) {
        // The user sees the message below; the engine's text goes to the log.
        qCWarning(lcApp).noquote() << "Start-up stopped: cannot connect to the database:" << e.text();
        // Only served books get the login or no-answer wording, and the latter shows just the
        // first line of the engine text; every other error keeps the default reason.
        if (ProgramBookIsServed() && IsLoginRefused(e))
            why = QStringLiteral("The server refused the user or password in Deployment.ini.");
        else if (ProgramBookIsServed() && IsConnectionLost(e))
            why = QStringLiteral("The server is not answering: %1").arg(e.text().section(u'\n', 0, 0));
    }
    // Catches both a thrown error and the deliberate close above.
    if (!SQLConnection.connected()) {
        ShowError(QStringLiteral("Failed to Connect to the Database.\r\n") + why + supportTail());
        StartupFailed = true;
        return;
    }
    ListenToOtherDesks();
    // Books made before the day totals existed get them once, here.
    try {
        // A failure here marks start-up failed but leaves the connection open.
        DayTotals::Ensure(SQLConnection, DayTotals::StartupProgress);
    } catch (const DbError &e) {
        qCWarning(lcApp).noquote() << "Start-up stopped: the database could not be prepared:" << e.text();
        ShowError(QStringLiteral("The Database could not be prepared for this version of the program:\r\n") + e.text()
                  + supportTail());
        StartupFailed = true;
    }
}

void TAppData::ListenToOtherDesks()
{
    // Only a served book has other desks to hear from.
    if (!ProgramBookIsServed())
        return;
    // A server that went away and came back: the events were queued on the
    // old connection, and the views missed whatever changed meanwhile.
    if (!SQLConnection.afterReconnect)
        SQLConnection.afterReconnect = [this](DbConnection &) {
            // The old listener is dropped before a new one is made on the fresh connection; the
            // re-entered call skips reinstalling this hook because it is already set.
            OtherDesksChanges.reset();
            ListenToOtherDesks();
            // Tells the main window to reload, covering the changes missed while disconnected.
            PostToMainWindow(WM_ACCOUNTING_DATA_CHANGED);
        };
    try {
        // On failure the pointer keeps its previous value, which is null after the reconnect
        // reset.
        OtherDesksChanges = std::make_unique<BookEvents>(SQLConnection);
    } catch (const DbError &e) {
        // The desk still works; its views reload on its own changes only.
        qCWarning(lcDb).noquote() << "The other desks' changes will not be shown as they happen:" << e.text();
    }
}

void TAppData::DataModuleDestroy()
{
    OtherDesksChanges.reset();
    SettingsFile.reset();
}

void TAppData::ResetINIFile()
{
    // An installed copy's package gives the desktop its menu entry.
    if (!IsInstalledCopy())
        CreateDesktopShortcut(QCoreApplication::applicationFilePath());

    qCInfo(lcFiles).noquote() << "Writing the settings file with its defaults:" << SettingsFilePath;
    QFile empty(SettingsFilePath);
    // The old file is removed and an empty one created so TSettingsFile starts from nothing; on
    // either failure SettingsFile is left unchanged.
    if (empty.exists() && !empty.remove()) {
        qCWarning(lcFiles).noquote() << "Cannot remove the settings file" << SettingsFilePath << "-"
                                     << empty.errorString();
        StartupFailed = true;
        return;
    }
    if (!empty.open(QIODevice::WriteOnly)) {
        qCWarning(lcFiles).noquote() << "Cannot create the settings file" << SettingsFilePath << "-"
                                     << empty.errorString();
        StartupFailed = true;
        return;
    }
    empty.close();
    SettingsFile = std::make_unique<TSettingsFile>(SettingsFilePath);

    try {
        // Short-circuit: the flush happens only after every default was written.
        if (!writeDefaults() || !SettingsFile->flush())
            StartupFailed = true;
    } catch (const DbError &e) {
        qCWarning(lcFiles).noquote() << "The settings file could not be rebuilt:" << e.text();
        StartupFailed = true;
    }
}

// Writes every key with its reset value, in this order; stops at the first
// failure. The id lists are read from the database when they are reached.
bool TAppData::writeDefaults()
{
    TSettingsFile &f = *SettingsFile;
    const QString main = QStringLiteral("UMainForm");
    // Gives the summary range a three-day window: one day before to one day after the current
    // date.
    const QDate today = QDate::currentDate();

    // Reads a whole column in row order into a list; the query is released when the lambda
    // returns.
    auto ids = [this](const QString &sql, const QString &column) {
        auto q = CreateQuery();
        q->setSql(sql);
        q->open();
        QStringList list;
        for (q->first(); !q->eof(); q->next())
            list << q->text(column);
        return list;
    };
    // Yields an empty string when the table has no rows.
    auto first = [](const QStringList &list) { return list.isEmpty() ? QString() : list.first(); };

    // The sentinel is written first; the && chain stops at the first false write.
    if (!(f.writeInteger(SettingsSentinelSection, SettingsSentinelKey, SettingsSentinelValue)
          && f.writeInteger(QStringLiteral("UfrmLogin"), QStringLiteral("usernameItmIndex"), 0)
          && f.writeInteger(main, QStringLiteral("MainFormPosTop"), 0)
          && f.writeInteger(main, QStringLiteral("MainFormPosLeft"), 0)
          && f.writeInteger(main, QStringLiteral("MainFormWidth"), 1024)
          && f.writeInteger(main, QStringLiteral("MainFormHeight"), 575)
          && f.writeBool(main, QStringLiteral("MainFormMaximized"), false)
          && f.writeBool(main, QStringLiteral("MinimizeToTray"), true)
          && f.writeBool(main, QStringLiteral("ConfirmOnClose"), true)
          && f.writeBool(main, QStringLiteral("AutoUpdate"), true)
          && f.writeInteger(main, QStringLiteral("MinimizeCount"), 0)
          && f.writeBool(main, QStringLiteral("AskTOChangeApp"), true)
          && f.writeBool(main, QStringLiteral("wigAccBalance"), true)
          && f.writeBool(main, QStringLiteral("wigVatAcc"), true)
          && f.writeBool(main, QStringLiteral("wigDebCre"), true)
          && f.writeBool(main, QStringLiteral("wigChequesToDep"), true)
          && f.writeBool(main, QStringLiteral("wigLastTrans"), true)
          && f.writeBool(main, QStringLiteral("wigTransSmry"), true)
          && f.writeInteger(main, QStringLiteral("wigTransSmryCoDRangeItmIndex"), 0)
          && f.writeInteger(main, QStringLiteral("wigTransSmryCoTrTypeItmIndex"), 0)
          && f.writeInteger(main, QStringLiteral("TransSmrySelAcc"), 0)
          && f.writeInteger(main, QStringLiteral("TransSmryDatePre"), 0)
          && f.writeDate(main, QStringLiteral("TransSmryFromDate"), today.addDays(-1))
          && f.writeDate(main, QStringLiteral("TransSmryToDate"), today.addDays(1))
          && f.writeInteger(main, QStringLiteral("TransSmryRowCount"), 25)
          && f.writeInteger(main, QStringLiteral("DebCreGridRowCount"), 25)))
        return false;

    // Multi-select keys get every id joined by '|', single-select keys get only the first: ids 3
    // and 7 give "3|7" and "3".
    const QStringList categories = ids(QStringLiteral("select CATEGORY_ID from CATEGORIES"),
                                       QStringLiteral("CATEGORY_ID"));
    const QString categorySelector = QStringLiteral("UfrmCategorySelector");
    if (!(f.writeString(main, QStringLiteral("TransSmrySelectedCat"), categories.join(u'|'))
          && f.writeString(categorySelector, QStringLiteral("SelectedCategoriesMS"), categories.join(u'|'))
          && f.writeString(categorySelector, QStringLiteral("SelectedCategories"), first(categories))))
        return false;

    const QStringList types = ids(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES"),
                                  QStringLiteral("CATEGORY_TYPE_ID"));
    const QString typeSelector = QStringLiteral("UfrmCategoryTypeSelector");
    if (!(f.writeString(main, QStringLiteral("TransSmrySelectedCatTypes"), types.join(u'|'))
          && f.writeString(typeSelector, QStringLiteral("SelectedCatTypesMS"), types.join(u'|'))
          && f.writeString(typeSelector, QStringLiteral("SelectedCatTypes"), first(types))))
        return false;

    // Only accounts whose FLAGS is 0 or 1 are preselected.
    const QStringList accounts = ids(QStringLiteral("select ACC_ID from ACCOUNTS where FLAGS = 0 or FLAGS = 1"),
                                     QStringLiteral("ACC_ID"));
    const QString accountSelector = QStringLiteral("UfrmAccountsSelector");
    if (!(f.writeString(accountSelector, QStringLiteral("SelectedAccountsMS"), accounts.join(u'|'))
          && f.writeString(accountSelector, QStringLiteral("SelectedAccounts"), first(accounts))))
        return false;

    const QString newTransaction = QStringLiteral("UfrmNewTransaction");
    // The result of this last group is the method's result.
    return f.writeInteger(newTransaction, QStringLiteral("TransTypeItmIndex"), 0)
        && f.writeInteger(newTransaction, QStringLiteral("acc1ItmIndex"), -1)
        && f.writeInteger(newTransaction, QStringLiteral("acc2ItmIndex"), -1)
        && f.writeInteger(newTransaction, QStringLiteral("VATAccItmIndex"), 0)
        && f.writeInteger(newTransaction, QStringLiteral("SelCategogy"), -1)
        && f.writeString(newTransaction, QStringLiteral("InvoiceNo"), QStringLiteral("Invoice_001"));
}
