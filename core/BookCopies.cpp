#include "BookCopies.h"

#include "Db.h"
#include "Deployment.h"
#include "Globals.h"
#include "Platform.h"
#include "SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + u'/';
}

// A path with its folder resolved, so two names of one place compare equal
// also when the file does not exist yet.
QString placeOf(const QString &path)
{
    const QFileInfo info(path);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = info.absolutePath();
    return QDir::cleanPath(folder + u'/' + info.fileName());
}

// The replaced book is kept by a second name for the same file when the
// file system allows it, else by a checked copy.
bool keepBook(const QString &bookPath, const QString &kept, QString &detail)
{
    QFile::remove(kept);
    if (HardLinkFile(bookPath, kept))
        return true;
    return CopyWholeFile(bookPath, kept, &detail);
}

const QStringList &bookTables()
{
    static const QStringList tables = {QStringLiteral("ACCOUNTS"),
                                       QStringLiteral("CATEGORIES"),
                                       QStringLiteral("CATEGORY_TYPES"),
                                       QStringLiteral("CHEQUES"),
                                       QStringLiteral("DEB_CRE_TRANSACTIONS"),
                                       QStringLiteral("DEBTORS_AND_CREDITORS"),
                                       QStringLiteral("JOURNAL"),
                                       QStringLiteral("MULTIUSER"),
                                       QStringLiteral("POSTINGS"),
                                       QStringLiteral("VAT_DATA"),
                                       QStringLiteral("VAT_PAID")};
    return tables;
}

// The first page of a Firebird database is its header page (type 1), whose
// on-disk structure version, at byte 18 in the machine's order, carries
// Firebird's flag 0x8000.
bool beginsAsDatabase(const QByteArray &head)
{
    return head.size() >= 20 && head[0] == 1 && (static_cast<uchar>(head[19]) & 0x80) != 0;
}

// A backup by the server's services (gbak's format) begins with its own
// record (0) and the backup format's attribute (2).
bool beginsAsServerBackup(const QByteArray &head)
{
    return head.size() >= 2 && head[0] == 0 && head[1] == 2;
}

// Such a backup defines every table before the first row of data: a backup
// of the books names all their tables near its start.
bool definesTheBooksTables(QFile &file)
{
    constexpr qint64 kDefinitionsWithin = 16 << 20;
    QStringList missing = bookTables();
    QByteArray tail;
    while (!missing.isEmpty() && file.pos() < kDefinitionsWithin) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        // A name cut by the chunk's end is found with the chunk before it.
        const QByteArray text = tail + chunk;
        missing.removeIf([&](const QString &table) { return text.contains(table.toLatin1()); });
        tail = text.right(64);
    }
    return missing.isEmpty();
}

QString checkingFileFor(const QString &bookPath)
{
    return folderOf(bookPath) + QStringLiteral("Database_Restore_Checking.FDB");
}

QString failedRestoreFor(const QString &bookPath)
{
    return folderOf(bookPath) + QStringLiteral("Database_Restore_Failed.FDB");
}

} // namespace

QString RestoreFileFor(const QString &bookPath)
{
    return folderOf(bookPath) + RestoreFileName;
}

QString KeptBookFor(const QString &bookPath)
{
    return folderOf(bookPath) + KeptBookFileName;
}

QStringList BookPaths()
{
    return {BooksFolder() + RealDatabaseFileName, BooksFolder() + DemoDatabaseFileName};
}

bool HoldsTheBooksTables(DbConnection &db, QString &reason)
{
    Query q(db);
    q.setSql(QStringLiteral("select trim(RDB$RELATION_NAME) as NAME from RDB$RELATIONS "
                            "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"));
    q.open();
    QSet<QString> present;
    for (q.first(); !q.eof(); q.next())
        present.insert(q.text(QStringLiteral("NAME")));
    q.close();
    QStringList missing;
    for (const QString &table : bookTables())
        if (!present.contains(table))
            missing << table;
    if (missing.isEmpty())
        return true;
    reason = QStringLiteral("it has no table %1.").arg(missing.join(QStringLiteral(", ")));
    return false;
}

bool IsBookFile(const QString &path, QString &reason)
{
    try {
        DbConnection db;
        db.setDatabase(path);
        db.setUserName(QStringLiteral("sysdba"));
        db.setPassword(ReadDeployment(BooksFolder()).DatabasePassword);
        db.open();
        return HoldsTheBooksTables(db, reason);
    } catch (const DbError &e) {
        reason = e.text();
        return false;
    }
}

bool IsBookBackup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(20);
    if (beginsAsServerBackup(head))
        return definesTheBooksTables(file);
    file.close();
    QString reason;
    return beginsAsDatabase(head) && IsBookFile(path, reason);
}

bool IsFileOfTheBooks(const QString &path)
{
    const QString place = placeOf(path);
    QStringList files = {BooksFolder() + DeploymentFileName};
    for (const QString &book : BookPaths()) {
        files << book << RestoreFileFor(book) << KeptBookFor(book) << checkingFileFor(book) << failedRestoreFor(book)
              << folderOf(book) + QStringLiteral("Settings.ini");
    }
    for (const QString &file : std::as_const(files))
        if (placeOf(file) == place || SameFile(file, path))
            return true;
    return false;
}

BackupOutcome BackupBook(const QString &bookPath, const QString &target, QString &detail)
{
    if (!QFile::exists(bookPath))
        return BackupOutcome::NoBook;
    if (IsFileOfTheBooks(target))
        return BackupOutcome::TargetIsBookFile;
    return CopyWholeFile(bookPath, target, &detail) ? BackupOutcome::Saved : BackupOutcome::CopyFailed;
}

StageOutcome StageRestore(const QString &source, const QString &bookPath, QString &detail)
{
    // The copy is checked, not the chosen file: opening a database may write
    // to it, and the copy is what will be put in place.
    const QString checking = checkingFileFor(bookPath);
    if (!CopyWholeFile(source, checking, &detail))
        return StageOutcome::CopyFailed;
    if (!IsBookFile(checking, detail)) {
        QFile::remove(checking);
        return StageOutcome::NotABook;
    }
    if (!ReplaceFile(checking, RestoreFileFor(bookPath), &detail)) {
        QFile::remove(checking);
        return StageOutcome::CopyFailed;
    }
    return StageOutcome::Staged;
}

SwapOutcome FinishStagedRestore(const QString &bookPath, QString &detail)
{
    const QString staged = RestoreFileFor(bookPath);
    if (!QFileInfo(staged).isFile())
        return SwapOutcome::NothingStaged;
    if (!IsBookFile(staged, detail))
        return SwapOutcome::Failed;
    const QString kept = KeptBookFor(bookPath);
    if (QFile::exists(bookPath) && !keepBook(bookPath, kept, detail))
        return SwapOutcome::Failed;
    // One rename puts the restored book in place: there is never a moment
    // without a book, and the staged file is gone with it.
    if (!ReplaceFile(staged, bookPath, &detail)) {
        QFile::remove(kept);
        return SwapOutcome::Failed;
    }
    return SwapOutcome::Swapped;
}

bool SettleRestoredBook(const QString &bookPath, bool opened)
{
    const QString kept = KeptBookFor(bookPath);
    if (!QFile::exists(kept))
        return false;
    if (opened) {
        QFile::remove(kept);
        return false;
    }
    QString detail;
    if (QFile::exists(bookPath) && !ReplaceFile(bookPath, failedRestoreFor(bookPath), &detail))
        return false;
    return ReplaceFile(kept, bookPath, &detail);
}
