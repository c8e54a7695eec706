/*
 * Reads and writes Deployment.ini, which holds the database password and the default user
 * password. Reading first resolves the file's path and narrows its permissions if other users can
 * reach it; QSettings then reads the keys of the [Deployment] group, and set environment variables
 * replace what the file gave. A new installation gets a random hexadecimal password, and the file
 * is written only when it does not exist yet.
 */
#include "Deployment.h"

#include "Log.h"
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

namespace {
// QSettings in IniFormat addresses keys as "Group/Key", so this prefix reaches the [Deployment]
// group that CreateDeploymentFile writes.
const QString kSection = QStringLiteral("Deployment/");
}

QString DeploymentFileToRead(const QString &folder)
{
    const QString path = QDir::cleanPath(folder + u'/' + DeploymentFileName);
    // A missing file is returned as is: QSettings then finds no keys and the defaults apply.
    if (!QFileInfo::exists(path) || IsOwnerOnly(path))
        return path;
    if (MakeOwnerOnly(path))
        qCWarning(lcFiles).noquote() << path << "was open to other users; it is now readable by its owner only";
    else
        qCWarning(lcFiles).noquote() << path << "is open to other users and could not be made its owner's only";
    // The path comes back even when narrowing failed, so reading still goes ahead.
    return path;
}

DeploymentSettings ReadDeployment(const QString &folder)
{
    DeploymentSettings s;
    QSettings file(DeploymentFileToRead(folder), QSettings::IniFormat);
    // The path only: the values are never logged.
    if (file.status() != QSettings::NoError)
        qCWarning(lcFiles).noquote() << "Cannot read" << file.fileName();
    else if (!QFile::exists(file.fileName()))
        qCInfo(lcFiles).noquote() << "No" << file.fileName() << "- its defaults are used";
    s.DatabasePassword = file.value(kSection + QStringLiteral("DatabasePassword")).toString();
    // Without the key (or the file) users on the default password still
    // start without one.
    s.DefaultUserPassword = file.value(kSection + QStringLiteral("DefaultUserPassword"), DefaultUserPasswordValue)
                                .toString();
    // The variables are read after the file, so a set variable wins even when it is empty.
    if (qEnvironmentVariableIsSet("QUORBEL_DATABASE_PASSWORD"))
        s.DatabasePassword = qEnvironmentVariable("QUORBEL_DATABASE_PASSWORD");
    if (qEnvironmentVariableIsSet("QUORBEL_DEFAULT_USER_PASSWORD"))
        s.DefaultUserPassword = qEnvironmentVariable("QUORBEL_DEFAULT_USER_PASSWORD");
    return s;
}

QString NewDatabasePassword()
{
    QString text;
    // Each step adds one lowercase hex digit (0-f) from the system generator: 24 digits, 96 random
    // bits.
    for (int i = 0; i < 24; ++i)
        text += QString::number(QRandomGenerator::system()->bounded(16), 16);
    return text;
}

bool CreateDeploymentFile(const QString &folder, const DeploymentSettings &settings)
{
    const QString path = folder + u'/' + DeploymentFileName;
    // An existing file counts as success and is never rewritten, so a stored password is not
    // replaced.
    if (QFile::exists(path))
        return true;
    QFile file(path);
    // NewOnly makes the open fail, rather than truncate, if the file appeared after the check
    // above.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcFiles).noquote() << "Cannot create" << path << "-" << file.errorString();
        return false;
    }
    // Permissions are narrowed before the password is written into the file.
    MakeOwnerOnly(path);
    const QByteArray text = "[Deployment]\nDatabasePassword=" + settings.DatabasePassword.toUtf8()
        + "\nDefaultUserPassword=" + settings.DefaultUserPassword.toUtf8() + "\n";
    return file.write(text) == text.size() && file.flush();
}
