#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDate;
class QImage;
class Query;

constexpr int CSIDL_DESKTOP = 0;

// Stores the text and asks the main window to show it in the status bar.
void ShowStatusBarText(const QString &text);

// The path of a special folder with a trailing '/', or empty text.
QString GetSpecialFolderPath(int folder);

// Loads a Windows bitmap from a blob column of the query's current row;
// false when the column does not hold one.
bool LoadBitmapFromBlob(QImage &bitmap, const Query &query, const QString &column);

// The invoice number after the given one: "INV-99" gives "INV-100".
QString GetNextNumber(const QString &text);

// To the nearest integer, halves to the even neighbour (2.5 gives 2).
int RoundHalfEven(double value);

// The period of a date preset, counted back from today: 0 today, 1 yesterday,
// 2 the last week, 3 the last month, 4 the last year. False, with the dates
// untouched, for any other index.
bool DatePresetPeriod(int preset, QDate &from, QDate &to);

// A desktop launcher for the program, made once; false when one exists.
bool CreateDesktopShortcut(const QString &executablePath);

// An id list as bound markers, so nothing the user chooses becomes SQL text:
// "(column in (:P0, :P1, ...))" for `count` ids, split into several lists
// joined with OR where one list would be too long for the engine.
QString IdListCondition(const QString &column, const QString &prefix, qsizetype count);
// Binds the ids as :Prefix0, :Prefix1, ...
void BindIdList(Query &query, const QString &prefix, const QList<int> &ids);
// The same for ids kept as texts (numbers where they read as one).
void BindIdList(Query &query, const QString &prefix, const QStringList &ids);
