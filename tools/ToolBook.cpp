#include "ToolBook.h"

#include "Db.h"
#include "Log.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace ToolBook {

namespace {

// isc_already_opened: another process's embedded engine holds the file.
constexpr qint64 kBookOpenElsewhere = 335545107;

// Linux: the account of the process's user, which the environment cannot
// change. Windows: the logon name Windows sets for the session.
QString loginName()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("uid %1").arg(::geteuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

} // namespace

QString OpenFailureText(const DbError &error)
{
    if (!error.hasCode(kBookOpenElsewhere))
        return error.text();
    qCInfo(lcDb).noquote() << "The book is open in another process:" << error.text();
    return QStringLiteral("Quorbel has the book open. Close the program to read this book here, or serve the book "
                          "from a Firebird server so both can use it (docs/server.md).");
}

QString RunBy(const QString &tool)
{
    return tool + QStringLiteral(" by ") + Printable(loginName());
}

QString Printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c == u'\n' || c.category() != QChar::Other_Control)
            out += c;
    return out;
}

} // namespace ToolBook
