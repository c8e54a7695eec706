/*
 * Creates new book databases and the starting files of a program folder. CreateEmptyBook and
 * CreateServedBook each check their target and then call MakeBook. MakeBook creates the database,
 * runs the schema statements, ensures the day totals, and seeds accounts, category types and the
 * root category in one transaction. EnsureProgramFiles writes the deployment file if it is missing
 * and reads the database password back from it. It then creates each missing book with that
 * password and fills the demo book through DemoBook. Existing files are kept, and every outcome is
 * added to the report.
 */
#include "BookFiles.h"

#include "BookSchema.h"
#include "CategoryIcons.h"
#include "DayTotals.h"
#include "Db.h"
#include "DemoBook.h"
#include "Deployment.h"
#include "Globals.h"
#include "ServerConfig.h"

#include <QDir>
#include <QFile>

namespace BookFiles {

namespace {

// The tables and first rows of a new book at `database`, as `user`, who owns it.
void MakeBook(const QString &database, const QString &user, const QString &password)
{
    // The database must exist before the connection below can open it, and the given user becomes
    // its owner.
    DbConnection::createDatabase(database, user, password);

    DbConnection db;
    db.setDatabase(database);
    db.setUserName(user);
    db.setPassword(password);
    Query q(db);
    // Each schema statement is run on its own, before the transaction opens.
    for (const QString &statement : SchemaStatements()) {
        q.setSql(statement);
        q.exec();
    }
    DayTotals::Ensure(db);

    // The seed rows below are committed together by the single commit at the end.
    Transaction t(db);
    struct Mandatory
    {
        const char *name;
        int type;
    };
    // Debtors move like an income account and Creditors like an expense
    // account, which matches how the engine books their balances.
    const Mandatory accounts[] = {{"Cash Book", 3}, {"Petty Cash", 3}, {"Debtors", 0}, {"Creditors", 1}};
    q.setSql(
        QStringLiteral("insert into ACCOUNTS (ACC_NAME, ACC_TYPE, ACC_BALANCE, FLAGS) "
                       "values (:Name, :Type, 0, 0)"));
    // Every mandatory account starts with a balance of 0 and flags of 0, as the insert fixes them.
    for (const Mandatory &a : accounts) {
        q.bind(QStringLiteral("Name"), QString::fromLatin1(a.name));
        q.bind(QStringLiteral("Type"), a.type);
        q.exec();
    }

    // A value of -1 means no id has been read yet. Only the id returned for the first category
    // type is kept. If CategoryIcons lists General first and its insert returns 1, the root
    // category gets type 1, and the ids of later types are ignored.
    int generalType = -1;
    q.setSql(
        QStringLiteral("insert into CATEGORY_TYPES (TEXT, ICON) values (:Text, :Icon) returning CATEGORY_TYPE_ID"));
    for (const CategoryIcon &icon : CategoryIcons()) {
        q.bind(QStringLiteral("Text"), icon.name);
        q.bind(QStringLiteral("Icon"), icon.bitmap);
        q.exec();
        if (generalType < 0)
            generalType = q.value(QStringLiteral("CATEGORY_TYPE_ID")).toInt();
    }

    q.setSql(
        QStringLiteral("insert into CATEGORIES (CATEGORY_TEXT, PARENT_CATEGORY, CATEGORY_TYPE_ID) "
                       "values (:Text, null, :Type)"));
    q.bind(QStringLiteral("Text"), QStringLiteral("Uncategorized"));
    q.bind(QStringLiteral("Type"), generalType);
    q.exec();
    t.commit();
}

} // namespace

void CreateEmptyBook(const QString &path, const QString &password)
{
    // An existing file is refused, so a book already on disk is never overwritten.
    if (QFile::exists(path))
        throw DbError(QStringLiteral("%1 already exists.").arg(path));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A local book is always created as SYSDBA, which then owns it.
    MakeBook(path, QStringLiteral("SYSDBA"), password);
}

void CreateServedBook(const ServerSettings &server, const QString &password)
{
    QString why;
    // ValidServerSettings fills why with the reason, and that reason becomes the error text.
    if (!ValidServerSettings(server, &why))
        throw DbError(why);
    // The connection string takes the place of a file path, and the server's own user owns the
    // book.
    MakeBook(ServerConnectionString(server), server.User, password);
}

bool EnsureProgramFiles(const QString &folder, QStringList &report)
{
    bool ok = true;
    const QString base = QDir(folder).absolutePath();
    QDir().mkpath(base);
    // The deployment file comes first because both books are created with the password it holds.
    const QString deployment = base + u'/' + DeploymentFileName;
    if (!QFile::exists(deployment)) {
        if (CreateDeploymentFile(base, {NewDatabasePassword(), DefaultUserPasswordValue}))
            report << QStringLiteral("created %1").arg(deployment);
        else {
            report << QStringLiteral("cannot write %1").arg(deployment);
            // Without a deployment file there is no password, so no book is attempted.
            return false;
        }
    }
    // The password is read back, so a deployment file that already existed supplies its own
    // password.
    const QString password = ReadDeployment(base).DatabasePassword;

    // The two books are handled independently: if one fails, the other is still tried.
    for (const QString &name : {RealDatabaseFileName, DemoDatabaseFileName}) {
        const QString path = base + u'/' + name;
        if (QFile::exists(path)) {
            report << QStringLiteral("kept %1").arg(path);
            continue;
        }
        try {
            CreateEmptyBook(path, password);
            if (name == DemoDatabaseFileName)
                DemoBook::FillDemoFile(base);
            report << QStringLiteral("created %1").arg(path);
        } catch (const DbError &e) {
            // The partial file is removed so the next run tries again instead of reporting it as
            // kept.
            QFile::remove(path);
            report << QStringLiteral("cannot create %1: %2").arg(path, e.text());
            ok = false;
        }
    }
    // Returns true only when nothing that was missing failed to be created.
    return ok;
}

} // namespace BookFiles
