#pragma once

#include <QEvent>

// Posted to the main window (MainWindowHandle) with no payload.
constexpr int WM_ACCOUNTING_DATA_CHANGED = 0x1597;
constexpr int WM_SHOW_STATUS_BAR_TEXT = 0x1598;

inline QEvent::Type AccountingDataChangedEvent()
{
    return static_cast<QEvent::Type>(WM_ACCOUNTING_DATA_CHANGED);
}
inline QEvent::Type ShowStatusBarTextEvent()
{
    return static_cast<QEvent::Type>(WM_SHOW_STATUS_BAR_TEXT);
}

// Queues one message for the main window; does nothing before it exists.
void PostToMainWindow(int message);
