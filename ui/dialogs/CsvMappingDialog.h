#pragma once

#include "CsvMapping.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "CSV Mapping": which column of a bank's CSV file holds what, the date
// format, the decimal separator and the header rows to skip, shown over the
// head of the file. Confirmed, the mapping is tried on the whole file and
// kept in the book under its name for the account.
class TfrmCsvMapping : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCsvMapping(QWidget *parent = nullptr);

    // Opens on `path` with `mapping`; true when confirmed and saved.
    bool Run(const QString &path, int AccID, const QString &name, const TCsvMapping &mapping);
    TCsvMapping Mapping() const;

    QComboBox *coDelimiter;
    QComboBox *coDecimal;
    QComboBox *coDateFormat;
    QSpinBox *spSkipRows;
    QComboBox *coDate;
    QComboBox *coAmount;
    QComboBox *coDebit;
    QComboBox *coCredit;
    QComboBox *coDescription;
    QComboBox *coPayee;
    QComboBox *coReference;
    QComboBox *coBalance;
    QLineEdit *edName;
    QTableWidget *gridPreview;
    QLabel *lblProblem;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private slots:
    void reloadPreview();
    void btnOkClick();

private:
    QList<QComboBox *> columnBoxes() const;
    void fillColumnBoxes(const QStringList &header);
    void setColumn(QComboBox *box, int column);

    QString m_path;
    int m_accId = 0;
    bool m_loading = false;
};
