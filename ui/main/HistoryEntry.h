#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

// One entry named in the trail, read-only: as it stands in the books, or,
// when it was undone, the entry as the trail kept it.
class TfrmHistoryEntry : public QDialog
{
    Q_OBJECT

public:
    // `rowBefore` is the BEFORE_TEXT of the trail row the entry was chosen
    // from, shown for an undone entry when the reader may not see its
    // "Undone" row.
    TfrmHistoryEntry(int journalId, const QString &rowBefore, QWidget *parent = nullptr);

    QLabel *lblEntry;
    QLineEdit *edDate = nullptr;
    QLineEdit *edType = nullptr;
    QLineEdit *edCategory = nullptr;
    QLineEdit *edInvoice = nullptr;
    QLineEdit *edVatAccount = nullptr;
    QLineEdit *edUser = nullptr;
    QTableWidget *gridPostings = nullptr;
    QLabel *lblUndone = nullptr;
    QPlainTextEdit *memUndone = nullptr;
};

// Shows the entry modally; a database failure is shown instead.
void ShowHistoryEntry(int journalId, const QString &rowBefore, QWidget *parent);
