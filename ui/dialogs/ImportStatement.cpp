/*
 * Imports a bank's statement file (OFX or QFX, or CSV read through a per-account mapping) into the
 * chosen account, which is one of the type 2 or 3 accounts with FLAGS 0. The showing resets
 * everything and loads the accounts, income and expense accounts and category paths. Choosing a
 * file goes LoadFile, readFile, readSource, fillGrid and fillRow. A worker object reads the file
 * while a local event loop keeps the window live. Row N of the grid, m_file.Lines[N] and
 * m_proposals[N] describe the same line. Box edits go through rowEdited to showSummary, and Book
 * hands the ticked rows to Accounting->BookStatement, then reads the file again. m_filling stays
 * true during programmatic changes so the change handlers stay quiet, and m_reading blocks a
 * second read.
 */
#include "ImportStatement.h"

#include "Accounting.h"
#include "AppData.h"
#include "CsvMappingDialog.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Formats.h"
#include "Globals.h"
#include "Messages.h"
#include "StatementStore.h"
#include "StatementValues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Decided by the extension alone and without regard to case, so "Bank.QFX" is OFX; any other file,
// ".txt" included, is read as CSV.
bool isOfx(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"ofx" || suffix == u"qfx";
}

// Lines the book has already, that repeat one above or move no money are
// shown but never booked.
bool bookable(const TLineProposal &p)
{
    return p.bookable();
}

// The display is given back this often while a long file fills the grid.
constexpr qint64 kFillSliceMs = 40;
// Rows taken off a large grid per step before it is refilled: 1000 rows shrink 1000, 750, 500, 250
// in three steps, then the rest go at once.
constexpr int kRowsPerSlice = 250;

} // namespace

TfrmImportStatement::TfrmImportStatement(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImportStatement"));
    setWindowTitle(QStringLiteral("Import Statement"));

    coAccount = named(new QComboBox(this), "coAccount");
    coAccount->setMinimumWidth(220);
    edFile = named(new QLineEdit(this), "edFile");
    edFile->setReadOnly(true);
    edFile->setPlaceholderText(QStringLiteral("An OFX, QFX or CSV file from the bank"));
    btnBrowse = named(new QPushButton(QStringLiteral("&Browse..."), this), "btnBrowse");
    // Only Book is the default button, so Enter never presses Browse, Mapping, Select All, Cancel
    // or Close.
    btnBrowse->setAutoDefault(false);
    btnMapping = named(new QPushButton(QStringLiteral("CSV &Mapping..."), this), "btnMapping");
    btnMapping->setAutoDefault(false);
    btnMapping->setEnabled(false);
    // The header labels must stay in the order of the Col constants, which every cell access below
    // uses.
    gridLines = named(new QTableWidget(0, ColumnCount, this), "gridLines");
    gridLines->setHorizontalHeaderLabels({QStringLiteral("Book"), QStringLiteral("Date"), QStringLiteral("Amount"),
                                          QStringLiteral("Description"), QStringLiteral("Matched or Booked As"),
                                          QStringLiteral("Account"), QStringLiteral("Category")});
    gridLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridLines->verticalHeader()->hide();
    gridLines->horizontalHeader()->setSectionResizeMode(ColText, QHeaderView::Stretch);
    gridLines->horizontalHeader()->setSectionResizeMode(ColMatch, QHeaderView::Stretch);
    lblSummary = named(new QLabel(QStringLiteral("Choose the account and the bank's file."), this), "lblSummary");
    lblSummary->setWordWrap(true);
    lblReconciliation = named(new QLabel(this), "lblReconciliation");
    lblReconciliation->setTextFormat(Qt::RichText);
    btnSelectAll = named(new QPushButton(QStringLiteral("Select &All"), this), "btnSelectAll");
    btnSelectAll->setAutoDefault(false);
    pbReading = named(new QProgressBar(this), "pbReading");
    pbReading->setRange(0, 100);
    pbReading->setMaximumWidth(240);
    pbReading->hide();
    btnCancelReading = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancelReading");
    btnCancelReading->setAutoDefault(false);
    btnCancelReading->hide();
    btnBook = named(new QPushButton(QStringLiteral("&Book Selected"), this), "btnBook");
    btnBook->setDefault(true);
    btnClose = named(new QPushButton(QStringLiteral("&Close"), this), "btnClose");
    btnClose->setAutoDefault(false);
    frmCsvMapping = new TfrmCsvMapping(this);

    auto *source = new QHBoxLayout;
    source->addWidget(new QLabel(QStringLiteral("Account:"), this));
    source->addWidget(coAccount);
    source->addSpacing(12);
    source->addWidget(new QLabel(QStringLiteral("File:"), this));
    source->addWidget(edFile, 1);
    source->addWidget(btnBrowse);
    source->addWidget(btnMapping);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addWidget(pbReading);
    buttons->addWidget(btnCancelReading);
    buttons->addStretch(1);
    buttons->addWidget(btnBook);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(source);
    layout->addWidget(gridLines, 1);
    layout->addWidget(lblSummary);
    layout->addWidget(lblReconciliation);
    layout->addLayout(buttons);

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmImportStatement::btnBrowseClick);
    connect(btnMapping, &QPushButton::clicked, this, &TfrmImportStatement::btnMappingClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmImportStatement::btnSelectAllClick);
    connect(btnBook, &QPushButton::clicked, this, &TfrmImportStatement::btnBookClick);
    connect(btnCancelReading, &QPushButton::clicked, this, &TfrmImportStatement::btnCancelReadingClick);
    // Close goes through reject, which first stops a reading in progress.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // While fillAccounts refills the box, m_filling keeps this quiet. Otherwise a loaded file is
    // read again under the new account, with that account's saved mapping and without asking for
    // one.
    connect(coAccount, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        if (!m_path.isEmpty())
            readFile(false);
        showReconciliation();
    });
    // Only a tick the user makes in the Book column recounts here; code that sets ticks raises
    // m_filling and calls showSummary itself.
    connect(gridLines, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling && item->column() == ColBook)
            showSummary();
    });
    SetFirstSize(this, QSize(1100, 560));
}

// Each opening starts afresh on the accounts as they are now.
void TfrmImportStatement::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system (for example restoring a minimized window)
    // and keeps the loaded file; only a show from the program starts afresh.
    if (event->spontaneous())
        return;
    m_path.clear();
    m_stopReading = false;
    m_readError.clear();
    m_file = {};
    m_proposals.clear();
    edFile->clear();
    btnMapping->setEnabled(false);
    // Accounts first, then the choice lists; fillGrid on the now empty m_file empties the grid,
    // and the summary falls back to its starting text.
    GuardDb([this] {
        fillAccounts();
        readChoices();
    });
    fillGrid();
    showSummary();
    showReconciliation();
}

int TfrmImportStatement::currentAccId() const
{
    // Gives 0 when the box is empty, which showReconciliation treats as no account.
    return coAccount->currentIndex() < 0 ? 0 : coAccount->currentData().toInt();
}

// findText matches the whole name, case and all; on no match the current account stays and false
// comes back. A match fires the account handler, which rereads a loaded file.
bool TfrmImportStatement::SelectAccount(const QString &name)
{
    const int index = coAccount->findText(name);
    if (index >= 0)
        coAccount->setCurrentIndex(index);
    return index >= 0;
}

void TfrmImportStatement::fillAccounts()
{
    // The account chosen before is kept by its id across the reload; if it is gone the first
    // account is taken, or none when the list is empty.
    const int chosen = currentAccId();
    m_filling = true;
    coAccount->clear();
    auto q = AppData->CreateQuery();
    q->setSql(
        QStringLiteral("select ACC_ID, trim(ACC_NAME) as ACC_NAME from ACCOUNTS where FLAGS = 0 and "
                       "ACC_TYPE in (2, 3) order by ACC_NAME"));
    q->open();
    for (q->first(); !q->eof(); q->next())
        coAccount->addItem(q->text(QStringLiteral("ACC_NAME")), q->value(QStringLiteral("ACC_ID")));
    const int index = coAccount->findData(chosen);
    coAccount->setCurrentIndex(index >= 0 ? index : (coAccount->count() > 0 ? 0 : -1));
    m_filling = false;
}

// The income and expense accounts a new line can go to, and the categories
// with their parents' names.
void TfrmImportStatement::readChoices()
{
    // Type 0 accounts become income choices and type 1 expense choices; the Debtors and Creditors
    // accounts are left out of both.
    m_incomeAccounts.clear();
    m_expenseAccounts.clear();
    m_categories.clear();
    auto q = AppData->CreateQuery();
    q->setSql(
        QStringLiteral("select ACC_ID, trim(ACC_NAME) as ACC_NAME, ACC_TYPE from ACCOUNTS where FLAGS = 0 and "
                       "ACC_TYPE in (0, 1) and ACC_ID not in (:Debtors, :Creditors) order by ACC_NAME"));
    q->bind(QStringLiteral("Debtors"), DebtorsAccID);
    q->bind(QStringLiteral("Creditors"), CreditorsAccID);
    q->open();
    for (q->first(); !q->eof(); q->next())
        (q->value(QStringLiteral("ACC_TYPE")).toInt() == 0 ? m_incomeAccounts : m_expenseAccounts)
            .append({q->value(QStringLiteral("ACC_ID")).toInt(), q->text(QStringLiteral("ACC_NAME"))});

    q->setSql(
        QStringLiteral("select CATEGORY_ID, trim(CATEGORY_TEXT) as CATEGORY_TEXT, PARENT_CATEGORY from "
                       "CATEGORIES"));
    q->open();
    // Category id to (text, parent id). Each path is built by climbing parents until parent 0, an
    // unknown parent or 32 steps, so a parent loop cannot hang: "Car" under "Transport" under 0
    // gives "Transport / Car".
    QHash<int, QPair<QString, int>> rows;
    for (q->first(); !q->eof(); q->next())
        rows.insert(q->value(QStringLiteral("CATEGORY_ID")).toInt(),
                    {q->text(QStringLiteral("CATEGORY_TEXT")), q->value(QStringLiteral("PARENT_CATEGORY")).toInt()});
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QString path = it->first;
        int parent = it->second;
        for (int depth = 0; parent != 0 && rows.contains(parent) && depth < 32; ++depth) {
            path = rows.value(parent).first + QStringLiteral(" / ") + path;
            parent = rows.value(parent).second;
        }
        m_categories.append({it.key(), path});
    }
    // Sorted by the whole path in the user's locale order.
    std::sort(m_categories.begin(), m_categories.end(),
              [](const Choice &a, const Choice &b) { return a.text.localeAwareCompare(b.text) < 0; });
}

void TfrmImportStatement::btnBrowseClick()
{
    // The first browse starts in the downloads folder; later ones start in the folder of the last
    // file.
    const QString start = m_path.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                                           : QFileInfo(m_path).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import Statement"), start,
        QStringLiteral("Bank statements (*.ofx *.qfx *.csv *.txt);;OFX and QFX (*.ofx *.qfx);;CSV (*.csv *.txt)"));
    if (!path.isEmpty())
        LoadFile(path);
}

// Mapping is offered only for CSV. askMapping is true, so a CSV for an account with no saved
// mapping opens the mapping dialog at once. The result is readFile's: true only when lines were
// read and shown.
bool TfrmImportStatement::LoadFile(const QString &path)
{
    m_path = path;
    edFile->setText(QDir::toNativeSeparators(path));
    btnMapping->setEnabled(!isOfx(path));
    return readFile(true);
}

void TfrmImportStatement::btnMappingClick()
{
    // The dialog opens with the account's saved name and mapping, or the account's name and a
    // default mapping; the file is reread only when Run reports true.
    if (m_path.isEmpty() || isOfx(m_path))
        return;
    GuardDb([this] {
        const auto saved = StatementStore::ReadAccountMapping(AppData->SQLConnection, currentAccId());
        if (frmCsvMapping->Run(m_path, currentAccId(), saved ? saved->first : coAccount->currentText(),
                               saved ? saved->second : TCsvMapping()))
            readFile(false);
    });
}

// Reads the file as its kind and the account's mapping say, and proposes.
bool TfrmImportStatement::readFile(bool askMapping)
{
    // readSource runs an event loop, so a call arriving during a reading returns false and leaves
    // the reading alone.
    if (m_reading)
        return false;
    // The old lines go first, so a failed or refused read never leaves a previous file's rows on
    // screen.
    m_file = {};
    m_proposals.clear();
    fillGrid();
    TStatementSource source{m_path, isOfx(m_path), {}, currentAccId()};
    QString error;
    bool mapped = true;
    // A CSV needs the account's saved mapping. With askMapping and none saved, the dialog runs; if
    // it is cancelled the lambda returns with no error, so nothing is read and no message appears.
    // Without askMapping a missing mapping gives the error below.
    if (!source.Ofx) {
        mapped = false;
        GuardDb([&] {
            auto saved = StatementStore::ReadAccountMapping(AppData->SQLConnection, currentAccId());
            if (!saved && askMapping) {
                if (!frmCsvMapping->Run(m_path, currentAccId(), coAccount->currentText(), TCsvMapping()))
                    return;
                saved = StatementStore::ReadAccountMapping(AppData->SQLConnection, currentAccId());
            }
            if (!saved) {
                error = QStringLiteral("Choose how the file reads with \"CSV Mapping...\".");
                return;
            }
            source.Mapping = saved->second;
            mapped = true;
        });
    }
    bool read = false;
    if (mapped)
        read = readSource(source);
    else if (!error.isEmpty())
        ShowError(error);
    showSummary();
    showReconciliation();
    return read;
}

// Reads on a thread of its own while the display stays live: the progress
// bar moves, Cancel stops, and a long file fills the grid a slice at a time.
bool TfrmImportStatement::readSource(const TStatementSource &source)
{
    // The wait is a local event loop that done ends, so the window keeps drawing and Cancel stays
    // clickable while the file is read.
    TStatementReading reading(source, AppData->SQLConnection.beforeConnect);
    QEventLoop loop;
    connect(&reading, &TStatementReading::done, &loop, &QEventLoop::quit);
    // A negative percent means the reader cannot tell, and a 0..0 range turns the bar into a busy
    // indicator. Reading fills 90 percent of the bar (50 becomes 45); fillGrid moves the last 10.
    connect(&reading, &TStatementReading::progress, pbReading, [this](int percent) {
        // libofx cannot tell how far it is: the bar shows it is busy.
        pbReading->setRange(0, percent < 0 ? 0 : 100);
        if (percent >= 0)
            pbReading->setValue(percent * 9 / 10);
    });
    // Holds the local reading and loop by reference, so it is valid only inside this call; it is
    // set back to nullptr before returning. m_stopReading also stops fillGrid.
    m_cancelReading = [&] {
        m_stopReading = true;
        reading.cancel();
        loop.quit();
    };
    m_stopReading = false;
    m_readError.clear();
    setReading(true);
    reading.start();
    // A reading that is already over has sent done before the loop ran, and that quit would be
    // lost, so exec is skipped.
    if (!reading.finished())
        loop.exec();
    bool read = false;
    // After a cancel nothing is kept and no error is set. A result marked Stopped that this dialog
    // did not ask for is dropped silently too.
    if (!m_stopReading) {
        const TStatementRead &r = reading.result();
        if (r.Ok) {
            m_file = r.File;
            m_proposals = r.Proposals;
            read = fillGrid();
        } else if (!r.Stopped) {
            m_readError = r.Error;
        }
    }
    // Failure, cancel or a stopped fill all end with an empty grid and no proposals, so Book
    // cannot act on half a file.
    if (!read) {
        m_file = {};
        m_proposals.clear();
        fillGrid();
    }
    m_cancelReading = nullptr;
    setReading(false);
    // The summary is set first so the label reads "Not read: ..." behind the message box.
    if (!m_readError.isEmpty()) {
        showSummary();
        ShowError(m_readError);
    }
    return read;
}

void TfrmImportStatement::setReading(bool reading)
{
    m_reading = reading;
    // While reading, nothing that starts another reading or changes rows can be used. Book is not
    // re-enabled here; readFile's showSummary decides it afterwards.
    for (QWidget *w : {static_cast<QWidget *>(coAccount), static_cast<QWidget *>(btnBrowse),
                       static_cast<QWidget *>(gridLines), static_cast<QWidget *>(btnSelectAll)})
        w->setEnabled(!reading);
    btnMapping->setEnabled(!reading && !m_path.isEmpty() && !isOfx(m_path));
    if (reading) {
        btnBook->setEnabled(false);
        pbReading->setRange(0, 100);
        pbReading->setValue(0);
        lblSummary->setText(QStringLiteral("Reading %1...").arg(QFileInfo(m_path).fileName()));
    }
    pbReading->setVisible(reading);
    btnCancelReading->setVisible(reading);
}

void TfrmImportStatement::btnCancelReadingClick()
{
    // Does nothing when no reading runs, since m_cancelReading is then null.
    if (m_cancelReading)
        m_cancelReading();
}

// Closing the window while a file is read stops the reading.
void TfrmImportStatement::reject()
{
    // Escape and the window's close button come here as well, so the reading's event loop is quit
    // and the worker told to stop before the dialog hides.
    btnCancelReadingClick();
    QDialog::reject();
}

QComboBox *TfrmImportStatement::choiceBox(const QList<Choice> &choices, int chosen, const QString &placeholder)
{
    // Item 0 is the placeholder with id 0; an id not in the list, 0 included, selects the
    // placeholder.
    auto *box = new QComboBox(gridLines);
    box->addItem(placeholder, 0);
    for (const Choice &c : choices)
        box->addItem(c.text, c.id);
    const int index = box->findData(chosen);
    box->setCurrentIndex(index >= 0 ? index : 0);
    return box;
}

// False when the user stopped it.
bool TfrmImportStatement::fillGrid()
{
    // Set first so creating the Book items does not fire itemChanged and count half-built rows.
    m_filling = true;
    // Thousands of rows of boxes take long to go: a slice at a time.
    while (gridLines->rowCount() > kRowsPerSlice) {
        gridLines->setRowCount(gridLines->rowCount() - kRowsPerSlice);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    gridLines->clearContents();
    gridLines->setRowCount(static_cast<int>(m_file.Lines.size()));
    QElapsedTimer slice;
    slice.start();
    for (int row = 0; row < gridLines->rowCount(); ++row) {
        // Only during a reading, and at most every 40 ms, the display gets a turn: row 500 of 1000
        // puts the bar at 95. A cancel seen here empties the grid and returns false, so readSource
        // keeps nothing.
        if (m_reading && slice.elapsed() >= kFillSliceMs) {
            pbReading->setRange(0, 100);
            pbReading->setValue(90 + row * 10 / gridLines->rowCount());
            QCoreApplication::processEvents();
            slice.restart();
            if (m_stopReading) {
                gridLines->setRowCount(0);
                m_filling = false;
                return false;
            }
        }
        const TStatementLine &line = m_file.Lines.at(row);
        auto *book = new QTableWidgetItem;
        const TLineProposal &p = m_proposals.at(row);
        // A line that cannot be booked keeps only selection: it is shown, but its tick cannot be
        // changed. Confident proposals start ticked.
        book->setFlags(bookable(p) ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                   : Qt::ItemIsSelectable);
        book->setCheckState(p.confident() ? Qt::Checked : Qt::Unchecked);
        gridLines->setItem(row, ColBook, book);
        gridLines->setItem(row, ColDate, new QTableWidgetItem(FormatDate(line.Date)));
        auto *amount = new QTableWidgetItem(FormatMoney(line.Amount));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridLines->setItem(row, ColAmount, amount);
        gridLines->setItem(row, ColText, new QTableWidgetItem(line.text()));
        fillRow(row);
    }
    // The box columns get fixed widths, as their contents are widgets, not text.
    gridLines->resizeColumnToContents(ColBook);
    gridLines->resizeColumnToContents(ColDate);
    gridLines->resizeColumnToContents(ColAmount);
    gridLines->setColumnWidth(ColAccount, 170);
    gridLines->setColumnWidth(ColCategory, 170);
    m_filling = false;
    return true;
}

// The proposal of one row: its text, and the boxes the user decides with.
void TfrmImportStatement::fillRow(int row)
{
    const TLineProposal &p = m_proposals.at(row);
    // m_filling is restored rather than cleared, because fillGrid calls this with it already set
    // and must stay quiet for the rows after.
    const bool wasFilling = m_filling;
    m_filling = true;
    // Boxes from an earlier filling of this row are taken off before the new ones go in.
    for (int column : {ColMatch, ColAccount, ColCategory})
        gridLines->removeCellWidget(row, column);
    auto *match = new QTableWidgetItem(p.describe());
    match->setToolTip(p.describe());
    // Dark red marks a bookable line like one already imported. Unbookable rows turn gray; the
    // match item is grayed on its own, as it is not yet in the grid when the loop runs.
    if (p.LooksImported && bookable(p))
        match->setForeground(QColor(0xa0, 0, 0));
    if (!bookable(p))
        for (int column = 0; column < ColumnCount; ++column)
            if (QTableWidgetItem *item = gridLines->item(row, column))
                item->setForeground(Qt::gray);
    if (!bookable(p))
        match->setForeground(Qt::gray);
    gridLines->setItem(row, ColMatch, match);
    gridLines->setItem(row, ColAccount, new QTableWidgetItem);
    gridLines->setItem(row, ColCategory, new QTableWidgetItem);

    // For an ambiguous line, the box's first item is the description with id 0 and the others are
    // the candidate entries. The current one is the proposal's JournalID, or the first item when
    // it is not among them. A choice writes straight into m_proposals at the captured row.
    if (p.status == TLineProposal::Ambiguous) {
        auto *box = new QComboBox(gridLines);
        box->addItem(p.describe(), 0);
        for (int id : p.Candidates)
            box->addItem(QStringLiteral("Matches entry %1").arg(id), id);
        box->setCurrentIndex(std::max(0, box->findData(p.JournalID)));
        gridLines->setCellWidget(row, ColMatch, box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, row, box] {
            m_proposals[row].JournalID = box->currentData().toInt();
            rowEdited(row);
        });
    } else if (bookable(p) && (p.kind == TStatementLineBooking::Income || p.kind == TStatementLineBooking::Expense)) {
        const bool income = p.kind == TStatementLineBooking::Income;
        QComboBox *account = choiceBox(income ? m_incomeAccounts : m_expenseAccounts, p.OtherAccID,
                                       income ? QStringLiteral("(income account)")
                                              : QStringLiteral("(expense account)"));
        QComboBox *category = choiceBox(m_categories, p.CategoryID, QStringLiteral("(category)"));
        gridLines->setCellWidget(row, ColAccount, account);
        gridLines->setCellWidget(row, ColCategory, category);
        auto edited = [this, row, account, category] {
            TLineProposal &q = m_proposals[row];
            q.OtherAccID = account->currentData().toInt();
            q.OtherAccName = account->currentText();
            q.CategoryID = category->currentData().toInt();
            q.CategoryText = category->currentText();
            rowEdited(row);
        };
        connect(account, &QComboBox::currentIndexChanged, this, edited);
        connect(category, &QComboBox::currentIndexChanged, this, edited);
    } else if (p.kind == TStatementLineBooking::DebtorPayment || p.kind == TStatementLineBooking::CreditorPayment) {
        gridLines->item(row, ColAccount)
            ->setText(p.kind == TStatementLineBooking::DebtorPayment ? QStringLiteral("Debtors")
                                                                     : QStringLiteral("Creditors"));
    }
    m_filling = wasFilling;
}

// A line the user has completed is ticked for booking; one left incomplete is not.
void TfrmImportStatement::rowEdited(int row)
{
    // A line not ready is unticked. A ready line is ticked unless it looks imported; then the tick
    // stays as the user left it.
    const TLineProposal &p = m_proposals.at(row);
    const bool wasFilling = m_filling;
    m_filling = true;
    // A line that may have come in before is ticked by the user alone.
    if (!p.ready())
        gridLines->item(row, ColBook)->setCheckState(Qt::Unchecked);
    else if (!p.LooksImported)
        gridLines->item(row, ColBook)->setCheckState(Qt::Checked);
    // An ambiguous row's text is covered by its box, so only other rows get the new description.
    if (p.status != TLineProposal::Ambiguous) {
        gridLines->item(row, ColMatch)->setText(p.describe());
        gridLines->item(row, ColMatch)->setToolTip(p.describe());
    }
    m_filling = wasFilling;
    showSummary();
}

void TfrmImportStatement::btnSelectAllClick()
{
    // Only ticks are added, so a line the user unticked that is not ready, or that looks imported,
    // keeps its state.
    m_filling = true;
    // Lines that may have come in before are left to their own tick.
    for (int row = 0; row < gridLines->rowCount(); ++row)
        if (m_proposals.at(row).ready() && !m_proposals.at(row).LooksImported)
            gridLines->item(row, ColBook)->setCheckState(Qt::Checked);
    m_filling = false;
    showSummary();
}

void TfrmImportStatement::showSummary()
{
    // The reason is picked in order: no file, stopped by the user, read error, then a file with no
    // lines.
    if (m_file.Lines.isEmpty()) {
        lblSummary->setText(m_path.isEmpty() ? QStringLiteral("Choose the account and the bank's file.")
                            : m_stopReading           ? ReadingStoppedText()
                            : !m_readError.isEmpty() ? QStringLiteral("Not read: ") + m_readError
                                                      : QStringLiteral("No lines read."));
        btnBook->setText(QStringLiteral("&Book Selected"));
        btnBook->setEnabled(false);
        return;
    }
    int matched = 0;
    int fresh = 0;
    int known = 0;
    int open = 0;
    int zero = 0;
    int ticked = 0;
    QStringList doubtful;
    // Each line lands in one count, tested in this order: zero amount, not bookable, matched to an
    // entry, ready, else open. 10 lines with 2, 1, 3, 2 and 2 give "10 lines: 3 match entries, 2
    // new, 2 to decide, 1 already imported. 2 move no money...". Only ready lines count as ticked.
    for (int row = 0; row < m_proposals.size(); ++row) {
        const TLineProposal &p = m_proposals.at(row);
        if (p.status == TLineProposal::ZeroAmount)
            ++zero;
        else if (!bookable(p))
            ++known;
        else if (p.kind == TStatementLineBooking::Match && p.status == TLineProposal::Matched)
            ++matched;
        else if (p.ready())
            ++fresh;
        else
            ++open;
        if (p.ready() && gridLines->item(row, ColBook)->checkState() == Qt::Checked) {
            ++ticked;
            // The file's own line numbers are listed, not grid rows, so the warning can be checked
            // against the bank's file.
            if (p.LooksImported)
                doubtful << QString::number(m_file.Lines.at(row).LineNo);
        }
    }
    QString text = QStringLiteral("%1 lines: %2 match entries, %3 new, %4 to decide, %5 already imported.")
                       .arg(m_file.Lines.size())
                       .arg(matched)
                       .arg(fresh)
                       .arg(open)
                       .arg(known);
    if (zero > 0)
        text += QStringLiteral(" %1 move no money and are not booked.").arg(zero);
    if (m_file.ClosingBalance)
        text += QStringLiteral(" The statement closes at %1 on %2.")
                    .arg(FormatMoney(*m_file.ClosingBalance), FormatDate(m_file.ClosingDate));
    if (!doubtful.isEmpty())
        text += (doubtful.size() == 1
                     ? QStringLiteral(" Line %1 is ticked though a line of the same day and amount came in earlier: "
                                      "book it only if the bank really moved the money twice.")
                     : QStringLiteral(" Lines %1 are ticked though lines of the same day and amount came in earlier: "
                                      "book them only if the bank really moved the money twice."))
                    .arg(doubtful.join(QStringLiteral(", ")));
    lblSummary->setText(text);
    // The button carries the ticked count and is live only when one or more lines will be booked.
    btnBook->setText(QStringLiteral("&Book %1 Selected").arg(ticked));
    btnBook->setEnabled(ticked > 0);
}

void TfrmImportStatement::showReconciliation()
{
    // With no account there is no balance to show.
    if (currentAccId() <= 0) {
        lblReconciliation->clear();
        return;
    }
    GuardDb([this] {
        const TReconciliation r = StatementStore::ReadReconciliation(AppData->SQLConnection, currentAccId());
        QString text = QStringLiteral("Reconciled balance: <b>%1</b>").arg(FormatMoney(r.ReconciledBalance));
        // Without a bank closing balance there is no difference to show. A difference of exactly
        // zero is green, anything else red.
        if (r.BankBalance) {
            const double difference = *r.difference();
            text += QStringLiteral(
                        "&nbsp;&nbsp;&nbsp;&nbsp;Bank's closing balance: <b>%1</b> on %2"
                        "&nbsp;&nbsp;&nbsp;&nbsp;Difference: <b><span style=\"color:%3\">%4</span></b>")
                        .arg(FormatMoney(*r.BankBalance), FormatDate(r.StatementDate),
                             difference == 0 ? QStringLiteral("#006000") : QStringLiteral("#a00000"),
                             FormatMoney(difference));
        } else {
            text += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;No statement with a closing balance imported yet.");
        }
        lblReconciliation->setText(text);
    });
}

void TfrmImportStatement::btnBookClick()
{
    // Reads the tick of a row, so StatementBookingOf takes only ticked rows.
    auto ticked = [this](qsizetype row) {
        return gridLines->item(static_cast<int>(row), ColBook)->checkState() == Qt::Checked;
    };
    const TStatementBooking booking = StatementBookingOf(currentAccId(), m_file, m_path, m_file.Lines, m_proposals,
                                                         ticked);
    // Nothing qualified to book: the user is told and nothing is asked.
    if (booking.Lines.isEmpty()) {
        ShowError(QStringLiteral("Please tick the lines to book."));
        return;
    }
    if (!AskYesNo(QStringLiteral("Book %1 lines of this statement into %2?")
                      .arg(booking.Lines.size())
                      .arg(coAccount->currentText())))
        return;
    TStatementBooked done;
    // On failure the grid and the ticks stay as they were, so the user can change them and try
    // again.
    if (!Accounting->BookStatement(booking, &done)) {
        ShowEngineFailure(Accounting->LastAccountingError);
        return;
    }
    // The file is read again without asking for a mapping, so the lines just booked now show up as
    // matched or imported.
    readFile(false);
    ShowInfo(QStringLiteral("Statement booked: %1 matched, %2 new entries.").arg(done.Matched).arg(done.Booked));
}
