#include "Platform.h"

#include <QDir>
#include <QStandardPaths>

QString UserDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/Quorbel");
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}
