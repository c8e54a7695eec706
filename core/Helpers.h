#pragma once

#include <QString>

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

// A desktop launcher for the program, made once; false when one exists.
bool CreateDesktopShortcut(const QString &executablePath);
