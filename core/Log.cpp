#include "Log.h"

#include "Platform.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "quorbel.app")
Q_LOGGING_CATEGORY(lcDb, "quorbel.db")
Q_LOGGING_CATEGORY(lcEngine, "quorbel.engine")
Q_LOGGING_CATEGORY(lcFiles, "quorbel.files")
Q_LOGGING_CATEGORY(lcReports, "quorbel.reports")
Q_LOGGING_CATEGORY(lcUi, "quorbel.ui")

namespace {

struct LogState
{
    QMutex mutex;
    LogOptions options;
    bool toStderr = false;
    QFile file;
    qint64 size = 0;
};

// Never destroyed: a message may still come while the process ends.
LogState &state()
{
    static auto *s = new LogState;
    return *s;
}

// Set while this thread writes a line: what the file functions say about
// themselves then is dropped instead of coming back into the log.
thread_local bool writingLine = false;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "unknown";
}

QByteArray formatLine(QtMsgType type, const char *category, const QString &text)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString oneLine = text;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" | "))
        .replace(u'\n', QStringLiteral(" | "))
        .replace(u'\r', QStringLiteral(" | "));
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toUtf8() + ' ' + levelName(type) + ' '
        + (category ? category : "default") + ": " + oneLine.toUtf8() + '\n';
}

// Opens the file for writing at its end.
void openFile(LogState &s, const QString &path, QIODevice::OpenMode mode)
{
    s.file.setFileName(path);
    // Made readable by its owner only from the start; one left by an
    // older run is made so too.
    if (!s.file.open(QIODevice::WriteOnly | mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    MakeOwnerOnly(path);
    s.size = s.file.size();
}

// quorbel.log becomes quorbel.log.1, each older one moves up a number, and
// the oldest goes.
void rotate(LogState &s)
{
    const QString path = s.file.fileName();
    s.file.close();
    const auto numbered = [&path](int n) { return path + u'.' + QString::number(n); };
    QFile::remove(numbered(s.options.keptFiles));
    for (int n = s.options.keptFiles - 1; n >= 1; --n)
        QFile::rename(numbered(n), numbered(n + 1));
    if (s.options.keptFiles > 0)
        QFile::rename(path, numbered(1));
    // A file that could not be moved aside starts again: the log stays bounded.
    openFile(s, path, QFile::exists(path) ? QIODevice::Truncate : QIODevice::Append);
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (writingLine)
        return;
    writingLine = true;
    const QByteArray line = formatLine(type, context.category, text);
    LogState &s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.file.isOpen()) {
            if (s.size > 0 && s.size + line.size() > s.options.rotateAt)
                rotate(s);
            // A file that stops taking lines (a full disk) leaves the log on stderr.
            if (s.file.isOpen() && s.file.write(line) == line.size() && s.file.flush())
                s.size += line.size();
            else
                s.file.close();
        }
        // A log meant for a file that has none goes to stderr, and so does
        // a fatal message that would otherwise end the process unseen.
        if (s.toStderr || (!s.file.isOpen() && (s.options.toFile || type == QtFatalMsg)))
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
    writingLine = false;
}

} // namespace

void InstallLog(const LogOptions &options)
{
    const QString folder = options.toFile ? UserDataFolder() : QString();
    LogState &s = state();
    // What opening the file says goes nowhere: the lock is held.
    writingLine = true;
    {
        QMutexLocker lock(&s.mutex);
        s.file.close();
        s.options = options;
        s.toStderr = options.toStderr || qEnvironmentVariableIntValue("QUORBEL_LOG_STDERR") == 1;
        if (!folder.isEmpty())
            openFile(s, folder + u'/' + LogFileName, QIODevice::Append);
    }
    writingLine = false;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    qInstallMessageHandler(writeLine);
}

QString LogFilePath()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.file.isOpen() ? s.file.fileName() : QString();
}
