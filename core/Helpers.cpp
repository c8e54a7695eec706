/*
 * Shared helpers: status text and message numbers reach the main window as posted events, and the
 * rest step invoice numbers, round, turn date presets into periods, read bitmap blobs and build id
 * filters for queries. An id filter takes two calls that must agree: IdListCondition writes
 * markers for a count of ids into the SQL text, and BindIdList then binds that many ids under the
 * same prefix.
 */
#include "Helpers.h"

#include "AppIcon.h"

#include "Db.h"
#include "Events.h"
#include "Globals.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <iterator>

void PostToMainWindow(int message)
{
    // With no main window yet the message is dropped; the posted event is handed to Qt's queue.
    if (MainWindowHandle)
        QCoreApplication::postEvent(MainWindowHandle, new QEvent(static_cast<QEvent::Type>(message)));
}

void ShowStatusBarText(const QString &text)
{
    // The event carries no text, so the text is stored first; a second call before the event is
    // handled replaces it.
    StatusBarText = text;
    PostToMainWindow(WM_SHOW_STATUS_BAR_TEXT);
}

QString GetSpecialFolderPath(int folder)
{
    if (folder != CSIDL_DESKTOP)
        return {};
    QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The trailing '/' lets callers append a file name directly.
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool LoadBitmapFromBlob(QImage &bitmap, const Query &query, const QString &column)
{
    const QByteArray data = query.value(column).toByteArray();
    return !data.isEmpty() && bitmap.loadFromData(data, "BMP");
}

QString GetNextNumber(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    // Trailing ASCII digits are stepped and padded to their old width: "INV-0099" gives
    // "INV-0100", "INV-999" gives "INV-1000", "INV" gives "INV001"; more digits than an int holds
    // give empty text.
    qsizetype start = text.size();
    while (start > 0 && text[start - 1] >= u'0' && text[start - 1] <= u'9')
        --start;
    const QString prefix = text.left(start);
    const QString digits = text.mid(start);
    if (digits.isEmpty())
        return text + QStringLiteral("001");
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok)
        return {};
    // The largest value still has a successor; count in 64 bits for it.
    const qint64 next = static_cast<qint64>(value) + 1;
    return prefix + QString::number(next).rightJustified(digits.size(), u'0');
}

int RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double diff = value - lower;
    // Exact halves go to the even side: 3.5 has floor 3, odd, so 4; -2.5 has floor -3, odd, so -2;
    // 2.5 has floor 2, even, so 2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0))
        return static_cast<int>(lower) + 1;
    return static_cast<int>(lower);
}

bool DatePresetPeriod(int preset, QDate &from, QDate &to)
{
    const QDate today = QDate::currentDate();
    const int daysBack[] = {0, 1, 7, 30, 365};
    if (preset < 0 || preset >= static_cast<int>(std::size(daysBack)))
        return false;
    from = today.addDays(-daysBack[preset]);
    // Yesterday is the only preset that ends before today.
    to = preset == 1 ? from : today;
    return true;
}

bool CreateDesktopShortcut(const QString &executablePath)
{
    return CreateDesktopLauncher(executablePath, AppIconImage(256));
}

namespace {

// The engine refuses IN lists longer than 1500 values.
constexpr qsizetype kIdsPerList = 1000;

QString idMarker(const QString &prefix, qsizetype index)
{
    return prefix + QString::number(index);
}

} // namespace

QString IdListCondition(const QString &column, const QString &prefix, qsizetype count)
{
    QStringList lists;
    // Each list holds at most kIdsPerList markers: with prefix P, 2500 ids give three lists, :P0
    // to :P999, :P1000 to :P1999 and :P2000 to :P2499.
    for (qsizetype start = 0; start < count; start += kIdsPerList) {
        QStringList markers;
        for (qsizetype i = start; i < std::min(count, start + kIdsPerList); ++i)
            markers << QLatin1Char(':') + idMarker(prefix, i);
        lists << QStringLiteral("%1 in (%2)").arg(column, markers.join(QStringLiteral(", ")));
    }
    return QLatin1Char('(') + lists.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

void BindIdList(Query &query, const QString &prefix, const QList<int> &ids)
{
    for (qsizetype i = 0; i < ids.size(); ++i)
        query.bind(idMarker(prefix, i), ids[i]);
}

void BindIdList(Query &query, const QString &prefix, const QStringList &ids)
{
    for (qsizetype i = 0; i < ids.size(); ++i) {
        bool ok = false;
        const int id = ids[i].toInt(&ok);
        // A text that reads as a number binds as an int ("42"), any other as the text itself.
        query.bind(idMarker(prefix, i), ok ? QVariant(id) : QVariant(ids[i]));
    }
}
