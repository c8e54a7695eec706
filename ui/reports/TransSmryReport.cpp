/*
 * Gathers the filters of the transactions summary report: user, period, accounts, categories,
 * category types, and whether corrected entries are marked. It then builds and previews that
 * report. Each non-spontaneous show resets the period to today and reloads Categories,
 * Category_Types and SelAccounts from the database, while the chosen user and the check box keep
 * their state. The preset box and the two date boxes keep each other consistent through
 * FilterControlsUpdating: a preset writes both dates, and a date edited by hand clears the preset.
 * btnShowReportClick refuses empty id lists; otherwise it fills the report's TransSmryDS data set
 * from a TTransSmryFilter and closes the dialog after the preview.
 */
#include "TransSmryReport.h"

#include "AppData.h"
#include "DbErrorGuard.h"
#include "Globals.h"
#include "Helpers.h"
#include "Messages.h"
#include "ReportDialogs.h"
#include "ReportLayouts.h"
#include "ReportPreview.h"
#include "ReportQueries.h"
#include "Selectors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Null until it is created at start-up.
TfrmTransSmryReport *frmTransSmryReport = nullptr;

namespace {

// Index of Today in coDatePresets, which the constructor fills in that order.
constexpr int PresetToday = 0;

QLabel *boldLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TfrmTransSmryReport::TfrmTransSmryReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTransSmryReport"));
    setWindowTitle(QStringLiteral("Transactions Summary Report"));
    setModal(true);

    coEmployee = new QComboBox(this);
    coEmployee->setObjectName(QStringLiteral("coEmployee"));
    lblFilterByDate = boldLabel(QStringLiteral("Filter by Date:"), "lblFilterByDate", this);
    coDatePresets = new QComboBox(this);
    coDatePresets->setObjectName(QStringLiteral("coDatePresets"));
    // The position of each item is the preset index that DatePresetPeriod receives.
    coDatePresets->addItems({QStringLiteral("Today"), QStringLiteral("Yesterday"), QStringLiteral("Last Week"),
                             QStringLiteral("Last Month"), QStringLiteral("Last Year")});
    TransSmryFromDate = ReportDatePicker("TransSmryFromDate", this);
    TransSmryToDate = ReportDatePicker("TransSmryToDate", this);
    lblOtherFilters = boldLabel(QStringLiteral("Other Filters:"), "lblOtherFilters", this);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnAccounts = button("btnAccounts", QStringLiteral("Accounts"));
    btnCategories = button("btnCategories", QStringLiteral("Categories"));
    btnCategoryTypes = button("btnCategoryTypes", QStringLiteral("Category Types"));
    // Kept from one use to the next, as the chosen user is.
    chMarkCorrected = new QCheckBox(QStringLiteral("Mark corrected entries"), this);
    chMarkCorrected->setObjectName(QStringLiteral("chMarkCorrected"));
    chMarkCorrected->setToolTip(QStringLiteral(
        "Marks with * the entries whose amount, date or category was changed after they were recorded."));
    btnShowReport = button("btnShowReport", QStringLiteral("&Show Report"));
    // Only this button is a default button, so Enter anywhere in the form shows the report and
    // never opens a selector.
    btnShowReport->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Done by:"), this), 0, 0);
    grid->addWidget(coEmployee, 0, 1, 1, 3);
    grid->addWidget(lblFilterByDate, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Date Presets:"), this), 2, 0);
    grid->addWidget(coDatePresets, 2, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("From:"), this), 3, 0);
    grid->addWidget(TransSmryFromDate, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("To:"), this), 3, 2);
    grid->addWidget(TransSmryToDate, 3, 3);
    grid->addWidget(lblOtherFilters, 4, 0, 1, 4);
    auto *filters = new QHBoxLayout;
    filters->addWidget(btnAccounts);
    filters->addWidget(btnCategories);
    filters->addWidget(btnCategoryTypes);
    grid->addLayout(filters, 5, 0, 1, 4);
    grid->addWidget(chMarkCorrected, 6, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(12);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnShowReport);
    layout->addLayout(bottom);

    // Filled once, not on every show, so the chosen user stays from one use to the next.
    FillUserChoice(coEmployee);

    // Connected after the combos are filled, so selecting their first item calls no slot.
    connect(coDatePresets, &QComboBox::currentIndexChanged, this, &TfrmTransSmryReport::coDatePresetsChange);
    connect(TransSmryFromDate, &QDateEdit::dateChanged, this, &TfrmTransSmryReport::TransSmryFromDateChange);
    connect(TransSmryToDate, &QDateEdit::dateChanged, this, &TfrmTransSmryReport::TransSmryToDateChange);
    connect(btnAccounts, &QPushButton::clicked, this, &TfrmTransSmryReport::btnAccountsClick);
    connect(btnCategories, &QPushButton::clicked, this, &TfrmTransSmryReport::btnCategoriesClick);
    connect(btnCategoryTypes, &QPushButton::clicked, this, &TfrmTransSmryReport::btnCategoryTypesClick);
    connect(btnShowReport, &QPushButton::clicked, this, &TfrmTransSmryReport::btnShowReportClick);
}

// Only shows that come from the program, such as exec(), run FormShow; a show from the window
// system, such as restoring a minimised window, leaves the filters alone.
void TfrmTransSmryReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmTransSmryReport::FormShow()
{
    {
        // Blocked, and coDatePresetsChange is then called directly, because when the index is
        // already Today no signal would fire and the dates would stay as they were.
        const QSignalBlocker block(coDatePresets);
        coDatePresets->setCurrentIndex(PresetToday);
    }
    coDatePresetsChange();
    // The lists are read one after another; a read that fails leaves that list and the ones after
    // it as they were.
    GuardDb([&] {
        Categories = AllCategoryIds(AppData->SQLConnection);
        Category_Types = AllCategoryTypeIds(AppData->SQLConnection);
        SelAccounts = ShownAccountIds(AppData->SQLConnection);
    });
}

// DatePresetPeriod returns false for an index with no period, such as -1 after a date was edited
// by hand, and the dates then stay as typed.
void TfrmTransSmryReport::coDatePresetsChange()
{
    QDate from;
    QDate to;
    if (!DatePresetPeriod(coDatePresets->currentIndex(), from, to))
        return; // no preset chosen
    // Raised while both dates are set, so their dateChanged slots do not clear the preset that
    // this call chose.
    FilterControlsUpdating = true;
    TransSmryFromDate->setDate(from);
    TransSmryToDate->setDate(to);
    FilterControlsUpdating = false;
}

void TfrmTransSmryReport::TransSmryFromDateChange()
{
    if (FilterControlsUpdating)
        return;
    // A date edited by hand no longer matches any preset, so the preset box shows none.
    coDatePresets->setCurrentIndex(-1);
}

void TfrmTransSmryReport::TransSmryToDateChange()
{
    if (FilterControlsUpdating)
        return;
    coDatePresets->setCurrentIndex(-1);
}

void TfrmTransSmryReport::btnAccountsClick()
{
    // The selector edits a copy, which is kept only when the selector reports success, so a cancel
    // leaves the filter untouched; the two buttons below work the same way.
    QStringList ids = SelAccounts;
    if (RunAccountsSelector(ids, true, true))
        SelAccounts = ids;
}

void TfrmTransSmryReport::btnCategoriesClick()
{
    QStringList ids = Categories;
    if (RunCategorySelector(ids, true, true))
        Categories = ids;
}

void TfrmTransSmryReport::btnCategoryTypesClick()
{
    QStringList ids = Category_Types;
    if (RunCategoryTypeSelector(ids, true, true))
        Category_Types = ids;
}

void TfrmTransSmryReport::btnShowReportClick()
{
    auto report = TransSmryReport(chMarkCorrected->isChecked());
    // The report takes its period from the same two dates that go into the filter below.
    SetReportPeriod(*report, TransSmryFromDate->date(), TransSmryToDate->date());
    // An empty list would match no entry, so nothing is built and the dialog stays open for
    // another choice.
    if (SelAccounts.isEmpty() || Categories.isEmpty() || Category_Types.isEmpty()) {
        ShowError(TransSmryEmptyFilterMessage);
        return;
    }
    TTransSmryFilter filter;
    filter.FromDate = TransSmryFromDate->date();
    filter.ToDate = TransSmryToDate->date();
    filter.SelAccounts = SelAccounts;
    filter.Categories = Categories;
    filter.Category_Types = Category_Types;
    // Empty text stands for all users.
    filter.UserName = ChosenUser(coEmployee);
    filter.MarkCorrected = chMarkCorrected->isChecked();
    DbConnection &db = AppData->SQLConnection;
    report->setDataSet(QStringLiteral("TransSmryDS"), TransSmryRows(db, filter));
    // The dialog is accepted whether or not the preview opened; a failed prepare has already shown
    // its own error.
    ShowReport(*report, this);
    accept();
}
