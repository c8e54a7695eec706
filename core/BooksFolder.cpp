/*
 * Chooses and prepares the folder that holds the books: the program's own folder when it is
 * writable and not an installed copy, otherwise the user's data folder, filled from the shipped or
 * program folder with owner-only copies and a deployment file. Copies are made whole under a
 * temporary name before they get their final name, and a file already present is never replaced.
 */
#include "BooksFolder.h"

#include "Deployment.h"
#include "Globals.h"
#include "Log.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

QString withSlash(QString folder)
{
    // An empty folder stays empty, so "no folder" survives; "a/b" becomes "a/b/".
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Copies `from` to `to` only when `to` does not exist, and only whole: the
// copy is made under a temporary name and then given its own, so a copy cut
// short never passes for a book.
bool copyWhenMissing(const QString &from, const QString &to, QString &error)
{
    if (QFile::exists(to))
        return true;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
        return false;
    }
    // The temporary file sits beside the target and is removed when it goes out of scope, so an
    // early return leaves no partial file.
    QTemporaryFile copy(to + QStringLiteral(".XXXXXX"));
    if (!copy.open()) {
        error = QStringLiteral("Cannot write %1: %2").arg(to, copy.errorString());
        return false;
    }
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty()) {
        if (copy.write(block) != block.size()) {
            error = QStringLiteral("Cannot write %1: %2").arg(to, copy.errorString());
            return false;
        }
    }
    QString reason;
    // A read error also ends the loop with an empty block, so it is checked here; the data is
    // flushed and synced before the file gets its real name.
    if (source.error() != QFileDevice::NoError || !copy.flush() || !SyncFileToDisk(copy, &reason)) {
        error = QStringLiteral("Cannot copy %1 to %2: %3")
                    .arg(from, to, reason.isEmpty() ? copy.errorString() : reason);
        return false;
    }
    copy.close();
    // A link never replaces a file that appeared meanwhile.
    if (!HardLinkFile(copy.fileName(), to) && !QFile::exists(to) && !ReplaceFile(copy.fileName(), to, &reason)) {
        error = QStringLiteral("Cannot write %1: %2").arg(to, reason);
        return false;
    }
    qCInfo(lcFiles).noquote() << "Copied" << from << "to" << to;
    return true;
}

} // namespace

QString ShippedBooksFolder(const QString &programFolder)
{
    const QString shipped = QDir::cleanPath(withSlash(programFolder) + QStringLiteral(QUORBEL_SHIPPED_BOOKS));
    return QFileInfo(shipped).isDir() ? withSlash(shipped) : QString();
}

QString ChooseBooksFolder(const QString &programFolder, const QString &userFolder)
{
    // An installed copy goes to userFolder even when its program folder is writable.
    const bool besideProgram = QFileInfo(programFolder).isWritable() && ShippedBooksFolder(programFolder).isEmpty();
    return withSlash(besideProgram ? programFolder : userFolder);
}

bool FillBooksFolder(const QString &from, const QString &booksFolder, QString &error)
{
    const QString to = withSlash(booksFolder);
    // The books and the deployment values are this user's alone.
    for (const QString &folder : {to, to + QStringLiteral("Demo")}) {
        if (!QDir().mkpath(folder) || !MakeOwnerOnlyProgram(folder)) {
            error = QStringLiteral("Cannot make the folder %1.").arg(folder);
            return false;
        }
    }
    for (const QString &name : {RealDatabaseFileName, DemoDatabaseFileName}) {
        // A book that the source lacks is skipped, not an error.
        if (!QFile::exists(to + name) && QFile::exists(withSlash(from) + name)) {
            if (!copyWhenMissing(withSlash(from) + name, to + name, error))
                return false;
            MakeOwnerOnly(to + name);
        }
    }
    const QString deployment = to + DeploymentFileName;
    const QString shippedDeployment = withSlash(from) + DeploymentFileName;
    // CreateDeploymentFile is given no error string, so its failure gets the generic message
    // below.
    const bool made = QFile::exists(shippedDeployment)
        ? copyWhenMissing(shippedDeployment, deployment, error)
        : CreateDeploymentFile(to, {NewDatabasePassword(), DefaultUserPasswordValue});
    if (!made) {
        if (error.isEmpty())
            error = QStringLiteral("Cannot write %1.").arg(deployment);
        return false;
    }
    MakeOwnerOnly(deployment);
    return true;
}

bool PrepareBooksFolder(QString &error)
{
    const QString program = ProgramFolder();
    const QString user = UserDataFolder();
    if (ChooseBooksFolder(program, user) == program) {
        SetBooksFolder(program);
        return true;
    }
    if (user.isEmpty()) {
        error = QStringLiteral("There is no folder for this user's books.");
        return false;
    }
    // Set before filling, so BooksFolder() names the per-user folder even when filling fails.
    SetBooksFolder(user);
    // An installed copy's books come from the package; a read-only copy
    // elsewhere brings its own beside it.
    const QString shipped = ShippedBooksFolder(program);
    qCInfo(lcFiles).noquote() << "The books live in this user's folder" << BooksFolder();
    // An installed copy fills from its shipped folder, any other copy from its program folder.
    return FillBooksFolder(shipped.isEmpty() ? program : shipped, user, error);
}

bool IsInstalledCopy()
{
    return !ShippedBooksFolder(ProgramFolder()).isEmpty();
}
