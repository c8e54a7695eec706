#pragma once

#include "StatementLine.h"
#include "StatementMatcher.h"
#include "StatementReading.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TfrmCsvMapping;

// "Import Statement": a bank statement (OFX, QFX or CSV) for a bank or cash
// account, its lines shown with the entry each matches or the entry it would
// book (account and category can be changed, ambiguous matches chosen),
// booked line by line or all at once through the engine, then the account's
// reconciled balance beside the bank's closing balance. The file is read on
// a thread of its own, with a progress bar and Cancel.
class TfrmImportStatement : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmImportStatement(QWidget *parent = nullptr);

    // Reads the file for the chosen account; a CSV file without a mapping
    // opens the mapping dialog. False when nothing could be read.
    bool LoadFile(const QString &path);
    // Chooses the account by name; false when it is not listed.
    bool SelectAccount(const QString &name);

    QComboBox *coAccount;
    QLineEdit *edFile;
    QPushButton *btnBrowse;
    QPushButton *btnMapping;
    QTableWidget *gridLines;
    QLabel *lblSummary;
    QLabel *lblReconciliation;
    QPushButton *btnSelectAll;
    QProgressBar *pbReading;
    QPushButton *btnCancelReading;
    QPushButton *btnBook;
    QPushButton *btnClose;
    TfrmCsvMapping *frmCsvMapping;

    enum Column { ColBook, ColDate, ColAmount, ColText, ColMatch, ColAccount, ColCategory, ColumnCount };

public slots:
    void btnBrowseClick();
    void btnMappingClick();
    void btnSelectAllClick();
    void btnBookClick();
    void btnCancelReadingClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Choice
    {
        int id;
        QString text;
    };

    int currentAccId() const;
    void fillAccounts();
    void readChoices();
    bool readFile(bool askMapping);
    bool readSource(const TStatementSource &source);
    void setReading(bool reading);
    bool fillGrid();
    void fillRow(int row);
    void rowEdited(int row);
    void showSummary();
    void showReconciliation();
    QComboBox *choiceBox(const QList<Choice> &choices, int chosen, const QString &placeholder);

    QString m_path;
    TStatementFile m_file;
    QList<TLineProposal> m_proposals;
    QList<Choice> m_incomeAccounts;
    QList<Choice> m_expenseAccounts;
    QList<Choice> m_categories;
    bool m_filling = false;
    bool m_reading = false;
    bool m_stopReading = false;
    QString m_readError; // why the last file was not read
    std::function<void()> m_cancelReading; // while a file is read
};
