/*
 * A dialog that defines how a bank statement CSV file's columns map to transaction fields, with a
 * preview of the file's first rows. Run loads an existing mapping into the controls with m_loading
 * set, so control signals do not re-read the file. It then calls reloadPreview, which reads up to
 * kPreviewRows rows, fills the preview grid and rebuilds every column box from the header row;
 * only after that are the mapping's column numbers set. Changing the delimiter or the number of
 * skipped rows re-reads the preview. On OK, Mapping gathers the controls into a TCsvMapping, which
 * must read the whole file before Accounting saves it under the given name.
 */
#include "CsvMappingDialog.h"

#include "Accounting.h"
#include "CsvStatementReader.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Only this many rows are read for the preview, so a header row must lie within them to name the
// columns.
constexpr int kPreviewRows = 12;

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Each display text is paired with its delimiter character, which is stored as the item's data and
// read back with at(0).
const QList<QPair<QString, QChar>> kDelimiters = {{QStringLiteral("Comma  ,"), u','},
                                                  {QStringLiteral("Semicolon  ;"), u';'},
                                                  {QStringLiteral("Tab"), u'\t'},
                                                  {QStringLiteral("Bar  |"), u'|'}};

} // namespace

TfrmCsvMapping::TfrmCsvMapping(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCsvMapping"));
    setWindowTitle(QStringLiteral("CSV Mapping"));

    coDelimiter = named(new QComboBox(this), "coDelimiter");
    for (const auto &[text, c] : kDelimiters)
        coDelimiter->addItem(text, QString(c));
    coDecimal = named(new QComboBox(this), "coDecimal");
    coDecimal->addItem(QStringLiteral("Point  1234.50"), QStringLiteral("."));
    coDecimal->addItem(QStringLiteral("Comma  1234,50"), QStringLiteral(","));
    coDateFormat = named(new QComboBox(this), "coDateFormat");
    // Editable, so a format not in the list can be typed; Mapping reads currentText.
    coDateFormat->setEditable(true);
    coDateFormat->addItems({QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("dd/MM/yyyy"),
                            QStringLiteral("MM/dd/yyyy"), QStringLiteral("d.M.yyyy"), QStringLiteral("yyyyMMdd")});
    coDateFormat->setToolTip(QStringLiteral("d day, M month, yyyy year, as Qt writes dates"));
    spSkipRows = named(new QSpinBox(this), "spSkipRows");
    // 0 means the file has no header rows; with n > 0, the nth row names the columns.
    spSkipRows->setRange(0, 50);
    coDate = named(new QComboBox(this), "coDate");
    coAmount = named(new QComboBox(this), "coAmount");
    coDebit = named(new QComboBox(this), "coDebit");
    coCredit = named(new QComboBox(this), "coCredit");
    coDescription = named(new QComboBox(this), "coDescription");
    coPayee = named(new QComboBox(this), "coPayee");
    coReference = named(new QComboBox(this), "coReference");
    coBalance = named(new QComboBox(this), "coBalance");
    edName = named(new QLineEdit(this), "edName");
    edName->setMaxLength(100);
    gridPreview = named(new QTableWidget(this), "gridPreview");
    gridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPreview->verticalHeader()->setDefaultSectionSize(gridPreview->fontMetrics().height() + 6);
    lblProblem = named(new QLabel(this), "lblProblem");
    lblProblem->setWordWrap(true);
    lblProblem->setStyleSheet(QStringLiteral("color: #a00000"));
    btnOk = named(new QPushButton(QStringLiteral("&OK"), this), "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel");
    btnCancel->setAutoDefault(false);

    auto *file = new QFormLayout;
    file->addRow(QStringLiteral("Columns separated by:"), coDelimiter);
    file->addRow(QStringLiteral("Decimal separator:"), coDecimal);
    file->addRow(QStringLiteral("Date format:"), coDateFormat);
    file->addRow(QStringLiteral("Header rows to skip:"), spSkipRows);
    file->addRow(QStringLiteral("Mapping name:"), edName);
    auto *columns = new QFormLayout;
    columns->addRow(QStringLiteral("Date:"), coDate);
    columns->addRow(QStringLiteral("Amount:"), coAmount);
    columns->addRow(QStringLiteral("or Debit (money out):"), coDebit);
    columns->addRow(QStringLiteral("and Credit (money in):"), coCredit);
    auto *texts = new QFormLayout;
    texts->addRow(QStringLiteral("Description:"), coDescription);
    texts->addRow(QStringLiteral("Payee:"), coPayee);
    texts->addRow(QStringLiteral("Reference:"), coReference);
    texts->addRow(QStringLiteral("Balance:"), coBalance);
    auto *top = new QHBoxLayout;
    top->addLayout(file);
    top->addSpacing(16);
    top->addLayout(columns);
    top->addSpacing(16);
    top->addLayout(texts);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblProblem, 1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("The head of the file:"), this));
    layout->addWidget(gridPreview, 1);
    layout->addLayout(buttons);

    // Only the delimiter and the skipped rows change what the preview shows; the decimal separator
    // and date format are checked only on OK.
    connect(coDelimiter, &QComboBox::currentIndexChanged, this, &TfrmCsvMapping::reloadPreview);
    connect(spSkipRows, &QSpinBox::valueChanged, this, &TfrmCsvMapping::reloadPreview);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCsvMapping::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetFirstSize(this, QSize(980, 520));
}

QList<QComboBox *> TfrmCsvMapping::columnBoxes() const
{
    return {coDate, coAmount, coDebit, coCredit, coDescription, coPayee, coReference, coBalance};
}

void TfrmCsvMapping::setColumn(QComboBox *box, int column)
{
    // Clamped into the box's range. A negative column becomes index 0, "(none)", and a column past
    // the file's width becomes the last offered column: with 4 columns offered, 7 becomes index 4.
    box->setCurrentIndex(std::clamp(column, 0, box->count() - 1));
}

// Each column offered by its number and the text of the file's header row.
void TfrmCsvMapping::fillColumnBoxes(const QStringList &header)
{
    for (QComboBox *box : columnBoxes()) {
        // The current choice is kept by index across the rebuild, so a column stays chosen by its
        // number even when the header texts change.
        const int chosen = box->currentIndex();
        box->clear();
        box->setMinimumContentsLength(18);
        // With "(none)" at index 0, each item's index equals its 1-based column number, so "3:
        // Amount" is index 3. Mapping stores currentIndex directly.
        box->addItem(QStringLiteral("(none)"));
        for (qsizetype i = 0; i < header.size(); ++i)
            box->addItem(QStringLiteral("%1: %2").arg(i + 1).arg(header.at(i).simplified().left(30)));
        setColumn(box, chosen);
    }
}

void TfrmCsvMapping::reloadPreview()
{
    // m_loading stops the signal-driven reloads while Run sets the controls one by one; an empty
    // path means Run has not yet given a file.
    if (m_loading || m_path.isEmpty())
        return;
    QList<QStringList> rows;
    QString error;
    // Every delimiter item stores a one-character string, so at(0) always has a character.
    const QChar delimiter = coDelimiter->currentData().toString().at(0);
    if (!ReadCsvRows(m_path, delimiter, rows, error, kPreviewRows)) {
        lblProblem->setText(error);
        // On a read error the preview is emptied, the column boxes are left with only "(none)",
        // and every choice falls to index 0.
        rows.clear();
    } else {
        lblProblem->clear();
    }
    qsizetype width = 0;
    // Rows may differ in length, so the grid is as wide as the longest row.
    for (const QStringList &row : std::as_const(rows))
        width = std::max(width, row.size());
    gridPreview->clear();
    gridPreview->setRowCount(static_cast<int>(rows.size()));
    gridPreview->setColumnCount(static_cast<int>(width));
    QStringList captions;
    for (qsizetype c = 0; c < width; ++c)
        captions << QString::number(c + 1);
    gridPreview->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(rows.at(r).at(c));
            // Skipped rows are greyed, so the user sees which lines the import passes over.
            if (r < spSkipRows->value())
                item->setForeground(Qt::gray);
            gridPreview->setItem(r, c, item);
        }
    gridPreview->resizeColumnsToContents();
    // The last header row names the columns.
    const int headerRow = spSkipRows->value() - 1;
    // With 0 skipped rows, headerRow is -1 and the header is empty. With 3, the third row names
    // the columns, provided the preview reached it.
    QStringList header = headerRow >= 0 && headerRow < rows.size() ? rows.at(headerRow) : QStringList();
    // The header is padded to the widest row, so every column of the file is offered even when the
    // header row is shorter.
    while (header.size() < width)
        header << QString();
    fillColumnBoxes(header);
}

bool TfrmCsvMapping::Run(const QString &path, int AccID, const QString &name, const TCsvMapping &mapping)
{
    m_path = path;
    m_accId = AccID;
    m_loading = true;
    // Matched by the stored character; an unknown delimiter leaves the current choice in place.
    for (int i = 0; i < coDelimiter->count(); ++i)
        if (coDelimiter->itemData(i).toString() == QString(mapping.Delimiter))
            coDelimiter->setCurrentIndex(i);
    // Any separator other than a comma is taken as a point.
    coDecimal->setCurrentIndex(mapping.DecimalSeparator == u',' ? 1 : 0);
    coDateFormat->setCurrentText(mapping.DateFormat);
    spSkipRows->setValue(mapping.SkipRows);
    edName->setText(name);
    m_loading = false;
    // Called explicitly because the signals raised during loading were skipped. It must run before
    // the columns are set, so the boxes already hold entries for them.
    reloadPreview();
    const int columns[] = {mapping.DateColumn,      mapping.AmountColumn,      mapping.DebitColumn,
                           mapping.CreditColumn,    mapping.DescriptionColumn, mapping.PayeeColumn,
                           mapping.ReferenceColumn, mapping.BalanceColumn};
    const QList<QComboBox *> boxes = columnBoxes();
    // Same order as columnBoxes, so entry i of columns goes to box i.
    for (qsizetype i = 0; i < boxes.size(); ++i)
        setColumn(boxes.at(i), columns[i]);
    return exec() == QDialog::Accepted;
}

TCsvMapping TfrmCsvMapping::Mapping() const
{
    TCsvMapping m;
    m.Delimiter = coDelimiter->currentData().toString().at(0);
    m.DecimalSeparator = coDecimal->currentData().toString().at(0);
    m.DateFormat = coDateFormat->currentText().trimmed();
    m.SkipRows = spSkipRows->value();
    // Each index is the column number, 0 for none, as fillColumnBoxes set up the items.
    m.DateColumn = coDate->currentIndex();
    m.AmountColumn = coAmount->currentIndex();
    m.DebitColumn = coDebit->currentIndex();
    m.CreditColumn = coCredit->currentIndex();
    m.DescriptionColumn = coDescription->currentIndex();
    m.PayeeColumn = coPayee->currentIndex();
    m.ReferenceColumn = coReference->currentIndex();
    m.BalanceColumn = coBalance->currentIndex();
    return m;
}

// The mapping must read the whole file before it is kept.
void TfrmCsvMapping::btnOkClick()
{
    const TCsvMapping m = Mapping();
    TStatementFile file;
    // The checks run in order and stop at the first error: the mapping's own problem, then a
    // missing name, then a full read of the file.
    QString error = m.problem();
    if (error.isEmpty() && edName->text().trimmed().isEmpty())
        error = QStringLiteral("Give the mapping a name.");
    if (error.isEmpty())
        ReadCsvStatement(m_path, m, file, error);
    if (!error.isEmpty()) {
        lblProblem->setText(error);
        // The error is shown both in the label and in an error box, and the dialog stays open.
        ShowError(error);
        return;
    }
    // The name is saved as typed, together with the account id and the mapping as text; if saving
    // fails, the dialog stays open.
    if (!Accounting->SaveStatementMapping(edName->text(), m_accId, m.toText())) {
        ShowEngineFailure(Accounting->LastAccountingError);
        return;
    }
    accept();
}
