// Writes the program's icon as PNG files for the desktop's icon theme.
// Usage: quorbel-render-icon <folder> <size>...  (writes <folder>/<size>x<size>/apps/quorbel.png)

#include "AppIcon.h"

#include <QDir>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2)
        return 2;
    for (const QString &text : args.mid(1)) {
        const int size = text.toInt();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.first()).arg(size);
        if (size <= 0 || !QDir().mkpath(folder) || !AppIconImage(size).save(folder + QStringLiteral("/quorbel.png")))
            return 1;
    }
    return 0;
}
