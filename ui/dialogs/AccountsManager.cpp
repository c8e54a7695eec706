/*
 * The accounts manager dialog lists every account in a read-only grid; its buttons toggle an
 * account's hidden and deactivated flags or add a new account. TAccountsGridModel holds one RowSet
 * read with GridSql and maps each grid column to a row-set column by name through FieldOf.
 * LoadAccounts runs the query, fills the model, and then either restores the previous selection
 * and scroll or selects the first row. It then calls AccManagerGridFocusedRowChanged, which copies
 * the selected row's id, flags and name into the public fields, and UpdateButtons sets the buttons
 * from those flags. WriteFlags writes the new flags through Accounting and reloads.
 */
#include "AccountsManager.h"

#include "Accounting.h"
#include "AppData.h"
#include "DbErrorGuard.h"
#include "FirstSize.h"
#include "Formats.h"
#include "GridColumns.h"
#include "GridExport.h"
#include "GridPlace.h"
#include "NewAccount.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

// Declared extern in the header so other code can reach the dialog; this file never assigns it.
TfrmAccountsManager *frmAccountsManager = nullptr;

namespace {

// The status and kind texts come from the database with the rows.
const QString GridSql = QStringLiteral(
    "select trim(ACC_NAME) as ACC_NAME, ACC_ID, ACC_TYPE, ACC_BALANCE, FLAGS, "
    "cast(case FLAGS when 0 then 'Active' when 1 then 'Deactivated' when 2 then 'Hidden' "
    "when 3 then 'Hidden & Deactivated' else 'Unknown' end as varchar(30)) as FLAGS_STRING, "
    "cast(case ACC_TYPE when 0 then 'Income' when 1 then 'Expenses' when 2 then 'Bank' when 3 then 'Cash' "
    "when 4 then 'Tax' else 'Unknown' end as varchar(30)) as ACC_TYPE_STRING "
    "from ACCOUNTS");

// Indexed by TAccountsGridModel::Column, so the order must match that enum: entry n is the SQL
// column behind grid column n.
const char *const FieldOf[] = {"ACC_NAME", "FLAGS_STRING", "ACC_TYPE_STRING", "ACC_BALANCE", "ACC_ID", "FLAGS"};

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The focus step sets a mandatory account's flag to -1, which disables both flag buttons for it.
bool isMandatory(const QString &name)
{
    // Exact letter case on purpose: "debtors" is an ordinary account here.
    return name == QLatin1String("Cash Book") || name == QLatin1String("Petty Cash") || name == QLatin1String("Debtors")
        || name == QLatin1String("Creditors");
}

} // namespace

void TAccountsGridModel::setRows(RowSet rows)
{
    // The reset around the swap tells attached views to drop every index they hold, including the
    // selection.
    beginResetModel();
    m_rows = std::move(rows);
    // The map is rebuilt on every load, so column positions follow the new row set; field treats a
    // negative position as having no value.
    m_columnOf.clear();
    for (const char *field : FieldOf)
        m_columnOf.append(m_rows.columnIndex(QString::fromLatin1(field)));
    endResetModel();
}

void TAccountsGridModel::clear()
{
    // Clearing is a reset to an empty row set, so views get the same reset signals as on a reload.
    setRows({});
}

int TAccountsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.rows.size());
}

int TAccountsGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TAccountsGridModel::field(int row, Column column) const
{
    // An out-of-range row, a column past the map, or a field the row set lacks all give a null
    // QVariant.
    if (row < 0 || row >= rowCount() || column >= m_columnOf.size() || m_columnOf[column] < 0)
        return {};
    return m_rows.rows[row][m_columnOf[column]];
}

QVariant TAccountsGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = static_cast<Column>(index.column());
    // Balance is right-aligned before any value is fetched.
    if (role == Qt::TextAlignmentRole && column == ColBalance)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != GridExportValueRole)
        return {};
    const QVariant value = field(index.row(), column);
    // The export role gets the raw value, with only strings trimmed, so a balance of 1234.5 is
    // exported as the number 1234.5 rather than FormatMoney's text.
    if (role == GridExportValueRole)
        return value.metaType().id() == QMetaType::QString ? QVariant(value.toString().trimmed()) : value;
    switch (column) {
    case ColBalance:
        return FormatMoney(value.toDouble());
    case ColName:
    case ColStatus:
    case ColType:
        return value.toString().trimmed();
    default:
        return value;
    }
}

QVariant TAccountsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColName:
        return QStringLiteral("Account Name");
    case ColStatus:
        return QStringLiteral("Status");
    case ColType:
        return QStringLiteral("Account Type");
    case ColBalance:
        return QStringLiteral("Balance");
    default:
        // Hidden columns fall back to their SQL field name as the caption.
        return QString::fromLatin1(FieldOf[section]);
    }
}

TfrmAccountsManager::TfrmAccountsManager(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAccountsManager"));
    setWindowTitle(QStringLiteral("Accounts Manager"));

    AccManagerModel = new TAccountsGridModel(this);
    AccManagerGrid = named(new QTableView, "AccManagerGrid");
    AccManagerGrid->setModel(AccManagerModel);
    // The selection is one full row at a time, which GridChosenRow and the place helpers rely on
    // when they take the first selected index as the chosen row.
    AccManagerGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AccManagerGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AccManagerGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AccManagerGrid->setAlternatingRowColors(true);
    AccManagerGrid->verticalHeader()->hide();
    // Each row is the font height plus 10 pixels, so row height follows the font.
    AccManagerGrid->verticalHeader()->setDefaultSectionSize(AccManagerGrid->fontMetrics().height() + 10);
    AccManagerGrid->horizontalHeader()->setSectionsMovable(false);
    // The id and flags stay in the model for the focus step but are not shown.
    AccManagerGrid->setColumnHidden(TAccountsGridModel::ColAccId, true);
    AccManagerGrid->setColumnHidden(TAccountsGridModel::ColFlags, true);
    GridColumns::Attach(AccManagerGrid, TAccountsGridModel::ColName, {TAccountsGridModel::ColName});

    btnAdd = named(new QPushButton(QStringLiteral("&Add")), "btnAdd");
    btnShowHide = named(new QPushButton(QStringLiteral("&Hide")), "btnShowHide");
    btnShowHide->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    btnShowHide->setEnabled(false);
    btnActDeAct = named(new QPushButton(QStringLiteral("&Deactivate")), "btnActDeAct");
    btnActDeAct->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    btnActDeAct->setEnabled(false);
    btnClose = named(new QPushButton(QStringLiteral("&Close")), "btnClose");
    // Close is the default, so Enter closes the dialog. The other buttons are kept from becoming
    // the default when they have the focus.
    btnClose->setDefault(true);
    for (QPushButton *button : {btnAdd, btnShowHide, btnActDeAct})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnShowHide);
    buttons->addWidget(btnActDeAct);
    // AddGridExport adds the export actions to the grid's menu and returns the button placed here;
    // with no allRows given, the grid's own rows are exported.
    buttons->addWidget(AddGridExport(AccManagerGrid, QStringLiteral("Accounts")));
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(AccManagerGrid);
    layout->addLayout(buttons);
    SetFirstSize(this, QSize(640, 440));

    // The selection model is connected only after setModel, so it already exists here.
    connect(AccManagerGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmAccountsManager::AccManagerGridFocusedRowChanged);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmAccountsManager::btnAddClick);
    connect(btnShowHide, &QPushButton::clicked, this, &TfrmAccountsManager::btnShowHideClick);
    connect(btnActDeAct, &QPushButton::clicked, this, &TfrmAccountsManager::btnActDeActClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmAccountsManager::btnCloseClick);
}

void TfrmAccountsManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when the window is restored from
    // minimized. Only shows the program asks for reload the list.
    if (!event->spontaneous())
        FormShow();
}

void TfrmAccountsManager::FormShow()
{
    // Reset so no account from an earlier opening stays selected; LoadAccounts(false) then selects
    // the first row.
    SelectedAccID = -1;
    LoadAccounts(false);
}

// Load step.
void TfrmAccountsManager::LoadAccounts(bool reload)
{
    const auto idAt = [this](int row) { return AccManagerModel->field(row, TAccountsGridModel::ColAccId); };
    // The place is taken before the query, so a reload can return to the same account by its id
    // and scroll position.
    const TGridPlace place = GridPlaceOf(AccManagerGrid, idAt);
    // Cleared before reading, so a failed query leaves no stale selection.
    SelectedAccID = -1;
    SelectedAccFlag = -1;
    try {
        auto q = AppData->CreateQuery();
        q->setSql(GridSql);
        q->open();
        AccManagerModel->setRows(q->takeRows());
    } catch (const DbError &e) {
        AccManagerModel->clear();
        ShowDbFailure(e);
    }
    btnShowHide->setEnabled(false);
    btnActDeAct->setEnabled(false);

    // Both helpers block selection signals, so the focus step is called explicitly below.
    if (reload)
        GridRestorePlace(AccManagerGrid, place, idAt);
    else
        GridChooseFirst(AccManagerGrid);
    AccManagerGridFocusedRowChanged();
}

// Focus step.
void TfrmAccountsManager::AccManagerGridFocusedRowChanged()
{
    const int row = GridChosenRow(AccManagerGrid);
    if (row < 0) {
        SelectedAccID = -1;
        SelectedAccFlag = -1;
        UpdateButtons();
        return;
    }
    // These are the flags as loaded with the row; WriteFlags passes them as the expected current
    // value.
    SelectedAccID = AccManagerModel->field(row, TAccountsGridModel::ColAccId).toInt();
    SelectedAccFlag = AccManagerModel->field(row, TAccountsGridModel::ColFlags).toInt();
    AccountName = AccManagerModel->field(row, TAccountsGridModel::ColName).toString().trimmed();
    // A flag of -1 marks the four mandatory accounts as unchangeable: UpdateButtons disables both
    // buttons, and the click handlers return early.
    if (isMandatory(AccountName))
        SelectedAccFlag = -1;
    UpdateButtons();
}

// Button step: bit 2 of the flags is "hidden", bit 1 "deactivated".
void TfrmAccountsManager::UpdateButtons()
{
    // Only 0–3 are known flag values; any other value from the database disables both buttons.
    const bool known = SelectedAccFlag >= 0 && SelectedAccFlag <= 3;
    btnShowHide->setEnabled(known);
    btnActDeAct->setEnabled(known);
    if (!known)
        return;
    // Example: flags 3 means hidden and deactivated, so the buttons read "Show" and "Activate";
    // flags 0 gives "Hide" and "Deactivate".
    const bool hidden = SelectedAccFlag & 2;
    const bool deactivated = SelectedAccFlag & 1;
    btnShowHide->setText(hidden ? QStringLiteral("&Show") : QStringLiteral("&Hide"));
    btnShowHide->setIcon(
        style()->standardIcon(hidden ? QStyle::SP_TitleBarUnshadeButton : QStyle::SP_TitleBarShadeButton));
    btnActDeAct->setText(deactivated ? QStringLiteral("&Activate") : QStringLiteral("&Deactivate"));
    btnActDeAct->setIcon(style()->standardIcon(deactivated ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
}

void TfrmAccountsManager::WriteFlags(int flags)
{
    // The flags as the row showed them: another desk's change is not undone.
    const bool ok = Accounting->SetAccountFlags(SelectedAccID, flags, SelectedAccFlag);
    // The list is reloaded whether or not the write succeeded, so after a failure the grid shows
    // the database's current state.
    if (!ok)
        ShowEngineFailure(Accounting->LastAccountingError);
    LoadAccounts(true);
}

void TfrmAccountsManager::btnShowHideClick()
{
    if (SelectedAccFlag == -1)
        return;
    // XOR flips only the hidden bit: 1 becomes 3, 3 becomes 1, and 0 becomes 2.
    WriteFlags(SelectedAccFlag ^ 2);
}

void TfrmAccountsManager::btnActDeActClick()
{
    if (SelectedAccFlag == -1)
        return;
    // XOR flips only the deactivated bit: 2 becomes 3, and 0 becomes 1.
    WriteFlags(SelectedAccFlag ^ 1);
}

void TfrmAccountsManager::btnAddClick()
{
    // The grid is reloaded, keeping its place, only when the new-account dialog reports an account
    // was added.
    if (frmNewAccount->AddNewAccount())
        LoadAccounts(true);
}

void TfrmAccountsManager::btnCloseClick()
{
    accept();
}

// Close, Escape and the window's close button all pass through done, so the rows are released and
// the selection fields reset every time.
void TfrmAccountsManager::done(int result)
{
    AccManagerModel->clear();
    SelectedAccID = -1;
    SelectedAccFlag = -1;
    QDialog::done(result);
}
