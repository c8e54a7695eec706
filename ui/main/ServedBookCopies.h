#pragma once

#include <QString>

// The main window's backup and restore when the book is served: through the
// server's services instead of copying the book's file (core/ServerBackup).
// Each shows its outcome to the user.
void BackupServedBookTo(const QString &target);
// For an Administrator: replaces the book every desk uses, at once.
void RestoreServedBookFrom(const QString &source);
