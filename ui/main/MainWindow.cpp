/*
 * Builds the main window: a tabbed toolbar above a side-tabbed area that holds the Widgets,
 * Transactions Summary and Debtors & Creditors frames. It also builds a tray icon with its menu
 * and the keyboard shortcuts. The constructor builds the toolbar first, because both the tray menu
 * and FormCreate use its controls. The first non-spontaneous show runs the login, restores the
 * saved window place and loads the frames. The Debtors and Creditors toolbar controls write into
 * the shared DebCreGridFilters and tell that frame to refresh. Custom events and F5 send data
 * changes to every frame and to History. Closing saves the window's place to the settings and ends
 * the application.
 */
#include "MainWindow.h"

#include "AppIcon.h"
#include "AskToChangeApp.h"
#include "BookCopies.h"
#include "DateEdit.h"
#include "Deployment.h"
#include "Events.h"
#include "FrameDebtorsAndCreditors.h"
#include "FrameTransSmry.h"
#include "FrameWidgets.h"
#include "FrmLogin.h"
#include "Globals.h"
#include "History.h"
#include "Log.h"
#include "Manual.h"
#include "Messages.h"
#include "ServedBookCopies.h"
#include "ServerConfig.h"
#include "SettingsFile.h"
#include "Splash.h"
#include "Startup.h"
#include "ToggleSwitch.h"
#include "WindowForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// Assigned by the start-up code.
TfrmMain *frmMain = nullptr;

namespace {

// The settings section that holds every main-window key read and written in this file.
const QString kMain = QStringLiteral("UMainForm");

// Uses a standard style icon at 32 by 32 pixels by default. Backup and Restore pass 16, so the two
// can stack in one group.
QToolButton *toolButton(QWidget *parent, const char *name, QStyle::StandardPixmap pixmap, const QString &tip,
                        int size = 32)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(parent->style()->standardIcon(pixmap));
    button->setIconSize(QSize(size, size));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// A captioned group of the tabbed toolbar: its content above, the caption
// under it, a thin separator to its right.
QWidget *buttonGroup(QWidget *page, const char *name, const QString &caption, QLayout *content)
{
    auto *group = new QWidget(page);
    group->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(2);
    // Stretch 1 gives the content the extra height and keeps the caption at its natural height
    // underneath.
    layout->addLayout(content, 1);
    auto *label = new QLabel(caption, group);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(QStringLiteral("color: #44556a;"));
    layout->addWidget(label);
    return group;
}

// A sunken vertical line that the callers place between groups.
QWidget *separator(QWidget *page)
{
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Centres one widget horizontally between two stretches, with no margins of its own.
QHBoxLayout *single(QWidget *widget)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(widget);
    layout->addStretch();
    return layout;
}

// Supplies pixmaps at four sizes, so Qt picks the closest one for the tray, the title bar and the
// task bar.
QIcon trayPicture()
{
    QIcon icon;
    for (int size : {16, 32, 64, 256})
        icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
    return icon;
}

// A damaged or stale position, a screen that has gone or one smaller than
// the stored size must not leave the window where no one can reach it: the
// whole window, title bar included, is kept on the screen it is on.
void keepOnAvailableScreen(QWidget *window)
{
    QRect inside = window->geometry();
    const QRect frame = window->frameGeometry();
    // The frame margins are the differences between the outer and inner rectangles. For example,
    // an inner top of 130 and a frame top of 100 give a top margin of 30.
    QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                     frame.bottom() - inside.bottom());
    // Before the desktop has framed the window its frame is unknown: leave
    // room for a title bar.
    if (margins.isNull())
        margins.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    // Picks the screen that holds a point 10 pixels below the middle of the frame's top edge,
    // where the title bar is, rather than the window's centre.
    const QPoint titleBar(frame.center().x(), frame.top() + 10);
    const QScreen *screen = QGuiApplication::screenAt(titleBar);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The usable area shrunk by the frame, so the inner rectangle fits only where the whole framed
    // window fits.
    const QRect room = screen->availableGeometry().marginsRemoved(margins);
    if (room.contains(inside))
        return;
    // Shrinks the window first, so that each clamp's upper bound is never below its lower bound.
    inside.setSize(inside.size().boundedTo(room.size()));
    // With the room spanning 0 to 1919 and a width of 800, a left edge of 1500 moves to 1919 - 800
    // + 1 = 1120.
    inside.moveLeft(std::clamp(inside.left(), room.left(), room.right() - inside.width() + 1));
    inside.moveTop(std::clamp(inside.top(), room.top(), room.bottom() - inside.height() + 1));
    window->setGeometry(inside);
}

// Names the open book in the backup and restore messages.
QString openBookDescription()
{
    // Uses the absolute path in the platform's separators, so the messages show the full place of
    // the book.
    const QString path = QDir::toNativeSeparators(QFileInfo(BooksFolder() + DatabaseFileName).absoluteFilePath());
    return (IsDemoDatabase ? QStringLiteral("the demo Database \"%1\"") : QStringLiteral("the Database \"%1\""))
        .arg(path);
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorbel"));
    setWindowIcon(trayPicture());
    // The size until FormShow applies the saved size on the first show.
    resize(987, 521);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBarPage = new QTabWidget(central);
    ToolBarPage->setObjectName(QStringLiteral("ToolBarPage"));
    ToolBarPage->setDocumentMode(true);
    // A fixed vertical policy keeps the toolbar from growing when the window gets taller. The
    // views below take the height instead.
    ToolBarPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(ToolBarPage);
    BottomTabPage = new QTabWidget(central);
    BottomTabPage->setObjectName(QStringLiteral("BottomTabPage"));
    // Places the view tabs down the left side.
    BottomTabPage->setTabPosition(QTabWidget::West);
    BottomTabPage->setMovable(false);
    layout->addWidget(BottomTabPage, 1);
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBarLabel = new QLabel(StatusBar);
    StatusBarLabel->setObjectName(QStringLiteral("StatusBarLabel"));
    StatusBar->addWidget(StatusBarLabel, 1);
    setStatusBar(StatusBar);
    // A single shot clears the status text 5000 ms after it was set. See
    // OnMessageShowStatusBarText.
    StatusBarResetTimer = new QTimer(this);
    StatusBarResetTimer->setObjectName(QStringLiteral("StatusBarResetTimer"));
    StatusBarResetTimer->setInterval(5000);
    StatusBarResetTimer->setSingleShot(true);

    dbSaveDlg = new QFileDialog(this, QString(), QString(), QStringLiteral("Database Files (*.fdb)"));
    dbSaveDlg->setObjectName(QStringLiteral("dbSaveDlg"));
    dbSaveDlg->setOption(QFileDialog::DontUseNativeDialog);
    dbSaveDlg->setOption(QFileDialog::DontConfirmOverwrite); // tbBackupClick asks unless it is a backup
    dbSaveDlg->setAcceptMode(QFileDialog::AcceptSave);
    // Appends ".fdb" when the user types a name without a suffix.
    dbSaveDlg->setDefaultSuffix(QStringLiteral("fdb"));
    dbSaveDlg->setLabelText(QFileDialog::Accept, QStringLiteral("&Save"));
    dbOpenDlg = new QFileDialog(this, QString(), QString(), QStringLiteral("Database Files (*.fdb)"));
    dbOpenDlg->setObjectName(QStringLiteral("dbOpenDlg"));
    dbOpenDlg->setOption(QFileDialog::DontUseNativeDialog);
    dbOpenDlg->setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be accepted.
    dbOpenDlg->setFileMode(QFileDialog::ExistingFile);
    dbOpenDlg->setDefaultSuffix(QStringLiteral("fdb"));

    // Must come before buildTrayMenu, whose Debtors and Creditors entries store pointers to
    // buttons made here.
    buildToolbar();
    buildTrayMenu();
    buildShortcuts();

    connect(StatusBarResetTimer, &QTimer::timeout, this, &TfrmMain::StatusBarResetTimerTimer);
    connect(ToolBarPage, &QTabWidget::currentChanged, this, &TfrmMain::ToolBarPageChange);

    // Runs last, because it sets the dates of the filter controls built in buildToolbar.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // Clears the shared handle only if it still points at this window.
    if (MainWindowHandle == this)
        MainWindowHandle = nullptr;
}

void TfrmMain::buildToolbar()
{
    tlbrPageHome = new QWidget(ToolBarPage);
    tlbrPageHome->setObjectName(QStringLiteral("tlbrPageHome"));
    tlbrPageAccounting = new QWidget(ToolBarPage);
    tlbrPageAccounting->setObjectName(QStringLiteral("tlbrPageAccounting"));
    tlbrPageReports = new QWidget(ToolBarPage);
    tlbrPageReports->setObjectName(QStringLiteral("tlbrPageReports"));
    tlbrPageDebCre = new QWidget(ToolBarPage);
    tlbrPageDebCre->setObjectName(QStringLiteral("tlbrPageDebCre"));

    // Home
    tbSettings = toolButton(tlbrPageHome, "tbSettings", QStyle::SP_FileDialogDetailedView, QStringLiteral("Settings"));
    tbBackup = toolButton(tlbrPageHome, "tbBackup", QStyle::SP_DialogSaveButton, QStringLiteral("Backup"), 16);
    tbRestore = toolButton(tlbrPageHome, "tbRestore", QStyle::SP_BrowserReload, QStringLiteral("Restore"), 16);
    tbBackup->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbBackup->setText(QStringLiteral("Backup"));
    tbRestore->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbRestore->setText(QStringLiteral("Restore"));
    auto *database = new QVBoxLayout;
    database->setSpacing(0);
    database->addWidget(tbBackup);
    database->addWidget(tbRestore);
    // The href is never followed, because the click handler opens ContactWebSite whatever the link
    // holds.
    lblContactUs = new QLabel(QStringLiteral("<a href=\"#\" style=\"color: blue;\">Contact Us</a>"), tlbrPageHome);
    lblContactUs->setObjectName(QStringLiteral("lblContactUs"));
    lblContactUs->setCursor(Qt::PointingHandCursor);
    lblContactUs->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lblContactUs, &QLabel::linkActivated, this, &TfrmMain::lblContactUsClick);
    auto *home = new QHBoxLayout(tlbrPageHome);
    home->setContentsMargins(4, 2, 4, 2);
    home->addWidget(buttonGroup(tlbrPageHome, "tbarSettings", QStringLiteral("Settings"), single(tbSettings)));
    home->addWidget(separator(tlbrPageHome));
    home->addWidget(buttonGroup(tlbrPageHome, "tbatBackRestore", QStringLiteral("Database  "), database));
    home->addWidget(separator(tlbrPageHome));
    home->addStretch();
    // AlignBottom puts the link on the caption line of the groups.
    home->addWidget(lblContactUs, 0, Qt::AlignBottom);

    // Accounting
    tbAccManager = toolButton(tlbrPageAccounting, "tbAccManager", QStyle::SP_DirHomeIcon,
                              QStringLiteral("Accounts Manager"));
    tbNewTransaction = toolButton(tlbrPageAccounting, "tbNewTransaction", QStyle::SP_FileDialogNewFolder,
                                  QStringLiteral("New Transaction"));
    tbCategories = toolButton(tlbrPageAccounting, "tbCategories", QStyle::SP_FileDialogListView,
                              QStringLiteral("Categories"));
    tbHistory = toolButton(tlbrPageAccounting, "tbHistory", QStyle::SP_FileDialogInfoView, QStringLiteral("History"));
    tbHistory->setText(QStringLiteral("History"));
    tbImportStatement = toolButton(tlbrPageAccounting, "tbImportStatement", QStyle::SP_DialogOpenButton,
                                   QStringLiteral("Import Statement"));
    auto *accounting = new QHBoxLayout(tlbrPageAccounting);
    accounting->setContentsMargins(4, 2, 4, 2);
    accounting->addWidget(
        buttonGroup(tlbrPageAccounting, "tbarAccManager", QStringLiteral("Accounts Manager"), single(tbAccManager)));
    accounting->addWidget(separator(tlbrPageAccounting));
    accounting->addWidget(buttonGroup(tlbrPageAccounting, "tbarNewTransaction", QStringLiteral("New Transaction"),
                                      single(tbNewTransaction)));
    accounting->addWidget(separator(tlbrPageAccounting));
    accounting->addWidget(
        buttonGroup(tlbrPageAccounting, "tbarCategories", QStringLiteral("Categories"), single(tbCategories)));
    accounting->addWidget(separator(tlbrPageAccounting));
    accounting->addWidget(buttonGroup(tlbrPageAccounting, "tbarHistory", QStringLiteral("History"), single(tbHistory)));
    accounting->addWidget(separator(tlbrPageAccounting));
    accounting->addWidget(buttonGroup(tlbrPageAccounting, "tbarImportStatement", QStringLiteral("Import Statement"),
                                      single(tbImportStatement)));
    accounting->addStretch();

    // Reports
    tbAccReport = toolButton(tlbrPageReports, "tbAccReport", QStyle::SP_FileDialogContentsView,
                             QStringLiteral("Accounts"));
    tbTransReport = toolButton(tlbrPageReports, "tbTransReport", QStyle::SP_FileIcon, QStringLiteral("Transactions"));
    tbIncExpReport = toolButton(tlbrPageReports, "tbIncExpReport", QStyle::SP_ArrowUp, QStringLiteral("Cash Flow"));
    tbLedgerReport = toolButton(tlbrPageReports, "tbLedgerReport", QStyle::SP_FileDialogDetailedView,
                                QStringLiteral("Ledger"));
    auto *reports = new QHBoxLayout(tlbrPageReports);
    reports->setContentsMargins(4, 2, 4, 2);
    reports->addWidget(buttonGroup(tlbrPageReports, "tbarAccReport", QStringLiteral("Accounts"), single(tbAccReport)));
    reports->addWidget(separator(tlbrPageReports));
    reports->addWidget(
        buttonGroup(tlbrPageReports, "tbarTransReport", QStringLiteral("Transactions"), single(tbTransReport)));
    reports->addWidget(separator(tlbrPageReports));
    reports->addWidget(
        buttonGroup(tlbrPageReports, "tbarIncExpReport", QStringLiteral("Cash Flow"), single(tbIncExpReport)));
    reports->addWidget(separator(tlbrPageReports));
    reports->addWidget(
        buttonGroup(tlbrPageReports, "tbarLedgerReport", QStringLiteral("Ledger Journal"), single(tbLedgerReport)));
    reports->addStretch();

    // Debtors and Creditors
    lblShowOnly = new QLabel(QStringLiteral("Show Only:"), tlbrPageDebCre);
    lblShowOnly->setObjectName(QStringLiteral("lblShowOnly"));
    sliDebCre = new ToggleSwitch(QStringLiteral("Debtors"), QStringLiteral("Creditors"), tlbrPageDebCre);
    sliDebCre->setObjectName(QStringLiteral("sliDebCre"));
    // Checked means Debtors. FormCreate and runTrayDebCre read it the same way.
    sliDebCre->setChecked(true);
    chDebCreFilterByName = new QCheckBox(QStringLiteral("Name is Like:"), tlbrPageDebCre);
    chDebCreFilterByName->setObjectName(QStringLiteral("chDebCreFilterByName"));
    // Right-to-left layout puts the tick box after its caption.
    chDebCreFilterByName->setLayoutDirection(Qt::RightToLeft);
    edDebCreFilterByName = new QLineEdit(tlbrPageDebCre);
    edDebCreFilterByName->setObjectName(QStringLiteral("edDebCreFilterByName"));
    edDebCreFilterByName->setPlaceholderText(QStringLiteral("Enter a Name"));
    edDebCreFilterByName->setToolTip(QStringLiteral("Enter a Name"));
    chDebCreFilterByDate = new QCheckBox(QStringLiteral("Between:"), tlbrPageDebCre);
    chDebCreFilterByDate->setObjectName(QStringLiteral("chDebCreFilterByDate"));
    chDebCreFilterByDate->setLayoutDirection(Qt::RightToLeft);
    // FormCreate replaces this date, and the one for the To edit, with the last 30 days.
    calDebCreFilterFrom = NewDateEdit(tlbrPageDebCre, QStringLiteral("calDebCreFilterFrom"), QDate(2000, 1, 1));
    lblFilterDateTo = new QLabel(QStringLiteral("to"), tlbrPageDebCre);
    lblFilterDateTo->setObjectName(QStringLiteral("lblFilterDateTo"));
    calDebCreFilterTo = NewDateEdit(tlbrPageDebCre, QStringLiteral("calDebCreFilterTo"), QDate(2000, 1, 1));
    auto *filterRows = new QVBoxLayout;
    auto *row1 = new QHBoxLayout;
    row1->addWidget(lblShowOnly);
    row1->addWidget(sliDebCre);
    row1->addSpacing(10);
    row1->addWidget(chDebCreFilterByName);
    row1->addWidget(edDebCreFilterByName);
    auto *row2 = new QHBoxLayout;
    row2->addStretch();
    row2->addWidget(chDebCreFilterByDate);
    row2->addWidget(calDebCreFilterFrom);
    row2->addWidget(lblFilterDateTo);
    row2->addWidget(calDebCreFilterTo);
    filterRows->addLayout(row1);
    filterRows->addLayout(row2);

    tbAddDebCre = toolButton(tlbrPageDebCre, "tbAddDebCre", QStyle::SP_FileDialogNewFolder,
                             QStringLiteral("Add or Update"));
    tbDebCreTrans = toolButton(tlbrPageDebCre, "tbDebCreTrans", QStyle::SP_ArrowRight, QStringLiteral("Transaction"));
    tbNewCheque = toolButton(tlbrPageDebCre, "tbNewCheque", QStyle::SP_FileIcon, QStringLiteral("New Cheque"));
    tbChequeUpdate = toolButton(tlbrPageDebCre, "tbChequeUpdate", QStyle::SP_BrowserReload,
                                QStringLiteral("Update Cheques"));
    auto *debCre = new QHBoxLayout(tlbrPageDebCre);
    debCre->setContentsMargins(4, 2, 4, 2);
    debCre->addWidget(buttonGroup(tlbrPageDebCre, "tbarFilterDebCre", QStringLiteral("Filter"), filterRows));
    debCre->addWidget(separator(tlbrPageDebCre));
    debCre->addWidget(
        buttonGroup(tlbrPageDebCre, "tbarAddDebCre", QStringLiteral("Add or Update"), single(tbAddDebCre)));
    debCre->addWidget(separator(tlbrPageDebCre));
    debCre->addWidget(
        buttonGroup(tlbrPageDebCre, "tbarDebCreTrans", QStringLiteral("Transaction"), single(tbDebCreTrans)));
    debCre->addWidget(separator(tlbrPageDebCre));
    debCre->addWidget(buttonGroup(tlbrPageDebCre, "tbarNewCheque", QStringLiteral("New Cheque"), single(tbNewCheque)));
    debCre->addWidget(separator(tlbrPageDebCre));
    debCre->addWidget(
        buttonGroup(tlbrPageDebCre, "tbarChequeUpdate", QStringLiteral("Update Cheques"), single(tbChequeUpdate)));
    debCre->addStretch();

    ToolBarPage->addTab(tlbrPageHome, QStringLiteral("Home"));
    ToolBarPage->addTab(tlbrPageAccounting, QStringLiteral("Accounting"));
    ToolBarPage->addTab(tlbrPageReports, QStringLiteral("Reports"));
    ToolBarPage->addTab(tlbrPageDebCre, QStringLiteral("Debtors and Creditors"));
    ToolBarPageHelp = new QToolButton(ToolBarPage);
    ToolBarPageHelp->setObjectName(QStringLiteral("ToolBarPageHelp"));
    ToolBarPageHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    ToolBarPageHelp->setToolTip(QStringLiteral("Help"));
    ToolBarPageHelp->setAutoRaise(true);
    ToolBarPage->setCornerWidget(ToolBarPageHelp, Qt::TopRightCorner);
    // Measured after all four pages are added, and then held fixed.
    ToolBarPage->setFixedHeight(ToolBarPage->sizeHint().height());

    connect(ToolBarPageHelp, &QToolButton::clicked, this, &TfrmMain::ToolBarPageHelpClick);
    connect(tbSettings, &QToolButton::clicked, this, &TfrmMain::tbSettingsClick);
    connect(tbBackup, &QToolButton::clicked, this, &TfrmMain::tbBackupClick);
    connect(tbRestore, &QToolButton::clicked, this, &TfrmMain::tbRestoreClick);
    connect(tbAccManager, &QToolButton::clicked, this, &TfrmMain::tbAccManagerClick);
    connect(tbNewTransaction, &QToolButton::clicked, this, &TfrmMain::tbNewTransactionClick);
    connect(tbCategories, &QToolButton::clicked, this, &TfrmMain::tbCategoriesClick);
    connect(tbHistory, &QToolButton::clicked, this, &TfrmMain::tbHistoryClick);
    connect(tbImportStatement, &QToolButton::clicked, this, &TfrmMain::tbImportStatementClick);
    connect(tbAccReport, &QToolButton::clicked, this, &TfrmMain::tbAccReportClick);
    connect(tbTransReport, &QToolButton::clicked, this, &TfrmMain::tbTransReportClick);
    connect(tbIncExpReport, &QToolButton::clicked, this, &TfrmMain::tbIncExpReportClick);
    connect(tbLedgerReport, &QToolButton::clicked, this, &TfrmMain::tbLedgerReportClick);
    connect(tbAddDebCre, &QToolButton::clicked, this, &TfrmMain::tbAddDebCreClick);
    connect(tbDebCreTrans, &QToolButton::clicked, this, &TfrmMain::tbDebCreTransClick);
    connect(tbNewCheque, &QToolButton::clicked, this, &TfrmMain::tbNewChequeClick);
    connect(tbChequeUpdate, &QToolButton::clicked, this, &TfrmMain::tbChequeUpdateClick);
    connect(sliDebCre, &ToggleSwitch::toggled, this, &TfrmMain::sliDebCreStateChanged);
    // clicked fires only on user clicks, not on setChecked, so the handlers below can untick the
    // boxes without calling these slots.
    connect(chDebCreFilterByName, &QCheckBox::clicked, this, &TfrmMain::chDebCreFilterByNameClick);
    connect(edDebCreFilterByName, &QLineEdit::textChanged, this, &TfrmMain::edDebCreFilterByNameChange);
    connect(chDebCreFilterByDate, &QCheckBox::clicked, this, &TfrmMain::chDebCreFilterByDateClick);
    connect(calDebCreFilterFrom, &QDateEdit::dateChanged, this, &TfrmMain::calDebCreFilterChange);
    connect(calDebCreFilterTo, &QDateEdit::dateChanged, this, &TfrmMain::calDebCreFilterChange);
}

void TfrmMain::buildTrayMenu()
{
    PopMenuTray = new QMenu(this);
    PopMenuTray->setObjectName(QStringLiteral("PopMenuTray"));
    // Adds an action with the given caption and object name, and returns it so it can be
    // connected.
    auto add = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    connect(add(PopMenuTray, "trMenu_Show", QStringLiteral("S&how Main Window")), &QAction::triggered, this,
            &TfrmMain::TrayIconDblClick);
    connect(add(PopMenuTray, "trMenu_NewTran", QStringLiteral("&New Transaction")), &QAction::triggered, this,
            &TfrmMain::tbNewTransactionClick);
    connect(add(PopMenuTray, "trMenu_ImportStatement", QStringLiteral("&Import Statement")), &QAction::triggered, this,
            &TfrmMain::tbImportStatementClick);
    QMenu *reports = PopMenuTray->addMenu(QStringLiteral("&Reports"));
    reports->menuAction()->setObjectName(QStringLiteral("trMenu_Reports"));
    connect(add(reports, "trMenu_Reports_Accounts", QStringLiteral("&Accounts")), &QAction::triggered, this,
            &TfrmMain::tbAccReportClick);
    connect(add(reports, "trMenu_Reports_Transactions", QStringLiteral("&Transactions")), &QAction::triggered, this,
            &TfrmMain::tbTransReportClick);
    connect(add(reports, "trMenu_Reports_CashFlow", QStringLiteral("C&ash Flow")), &QAction::triggered, this,
            &TfrmMain::tbIncExpReportClick);
    // Builds two submenus with the same four entries. Each entry picks the side before it runs its
    // toolbar button.
    for (const bool debtors : {true, false}) {
        QMenu *menu = PopMenuTray->addMenu(debtors ? QStringLiteral("&Debtors") : QStringLiteral("&Creditors"));
        const QString prefix = debtors ? QStringLiteral("trMenu_Debtors") : QStringLiteral("trMenu_Creditors");
        menu->menuAction()->setObjectName(prefix);
        const QList<QPair<QString, QToolButton *>> entries = {
            {QStringLiteral("_AddOrUpdate|&Add New or Update"), tbAddDebCre},
            {QStringLiteral("_Trans|&Transaction"), tbDebCreTrans},
            {QStringLiteral("_NewCheque|Ne&w Cheque"), tbNewCheque},
            {QStringLiteral("_UpdateCheques|&Update Cheques"), tbChequeUpdate}};
        for (const auto &[text, button] : entries) {
            // The part before the bar is the object-name suffix and the part after it is the
            // caption. For example, the Debtors side names its second entry
            // "trMenu_Debtors_Trans".
            const QStringList parts = text.split(u'|');
            QAction *action = menu->addAction(parts[1]);
            action->setObjectName(prefix + parts[0]);
            // A plain pointer copy, so the lambda captures the button and not the loop's
            // structured binding.
            QToolButton *target = button;
            connect(action, &QAction::triggered, this, [this, debtors, target] { runTrayDebCre(debtors, target); });
        }
    }
    PopMenuTray->addSeparator()->setObjectName(QStringLiteral("N1"));
    connect(add(PopMenuTray, "trMenu_Settings", QStringLiteral("&Settings")), &QAction::triggered, this,
            &TfrmMain::tbSettingsClick);
    // Exit calls close(), so it goes through closeEvent and its confirmation like the window's own
    // close button.
    connect(add(PopMenuTray, "trMenu_Exit", QStringLiteral("&Exit")), &QAction::triggered, this, &QWidget::close);

    TrayIcon = new QSystemTrayIcon(trayPicture(), this);
    TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
    TrayIcon->setToolTip(QStringLiteral("Quorbel"));
    TrayIcon->setContextMenu(PopMenuTray);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Both a single and a double activation bring the window back.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            TrayIconDblClick();
    });
    TrayIcon->show();
}

// Keys for the common actions; the buttons keep their captions and tips.
void TfrmMain::buildShortcuts()
{
    const QList<QPair<QKeySequence, void (TfrmMain::*)()>> keys = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmMain::tbNewTransactionClick},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &TfrmMain::tbAccManagerClick},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &TfrmMain::tbCategoriesClick},
        {QKeySequence(Qt::CTRL | Qt::Key_B), &TfrmMain::tbBackupClick},
        {QKeySequence(Qt::Key_F5), &TfrmMain::OnMessageAccountingDataChanged},
    };
    // Each shortcut is parented to the window and lives as long as it does.
    for (const auto &[key, action] : keys)
        connect(new QShortcut(key, this), &QShortcut::activated, this, action);
    // F1 works in every window, also under a modal dialog.
    InstallManualKey(this);
}

// Sets the side, updates the filters and refreshes the grids for it, then runs the same action as
// the toolbar button.
void TfrmMain::runTrayDebCre(bool debtors, QToolButton *button)
{
    sliDebCre->setChecked(debtors);
    sliDebCreStateChanged();
    button->click();
}

void TfrmMain::FormCreate()
{
    const QDate today = QDate::currentDate();
    // Held while the dates are set, so the date-change handler returns at once.
    FilterControlsUpdating = true;
    DebCreGridFilters = TDebCreGridFilters();
    DebCreGridFilters.IsDebtor = true;
    // Both the stored filters and the date controls start on the same range: 30 days ago to today.
    DebCreGridFilters.FilterFromDate = DateTimeFromQDate(today.addDays(-30));
    DebCreGridFilters.FilterToDate = DateTimeFromQDate(today);
    calDebCreFilterFrom->setDate(today.addDays(-30));
    calDebCreFilterTo->setDate(today);
    FilterControlsUpdating = false;

    // Registers the window through the shared handle, which the destructor clears.
    MainWindowHandle = this;
    MainFormLoading = false;
    PreferencesChanged = false;

    // The frames are created without a parent. The tab helper puts each one in a page, which takes
    // ownership of it.
    frameWidgets = new TframeWidgets;
    frameTransSmry = new TframeTransSmry;
    frameDebtorsAndCreditors = new TframeDebtorsAndCreditors;
    auto tab = [this](QWidget *view, const char *name, const QString &caption) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        BottomTabPage->addTab(page, caption);
        return page;
    };
    bTabWidgets = tab(frameWidgets, "bTabWidgets", QStringLiteral("Widgets"));
    bTabTransSmry = tab(frameTransSmry, "bTabTransSmry", QStringLiteral("Transactions Summary"));
    // "&&" shows one ampersand instead of marking a shortcut letter.
    bTabDebCre = tab(frameDebtorsAndCreditors, "bTabDebCre", QStringLiteral("Debtors && Creditors"));
}

bool TfrmMain::userLoggedIn() const
{
    // False until the login form exists and has authenticated the user.
    return frmLogin && frmLogin->Authenticated;
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only a show() call runs FormShow, including the one from the tray. A restore by the window
    // system does not.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::FormShow()
{
    // Reads the filters from the controls on every show, so the stored filters always match what
    // is on screen.
    DebCreGridFilters.IsDebtor = sliDebCre->isChecked();
    DebCreGridFilters.FilterByName = chDebCreFilterByName->isChecked();
    DebCreGridFilters.FilterName = edDebCreFilterByName->text().trimmed();
    DebCreGridFilters.FilterByDate = chDebCreFilterByDate->isChecked();
    DebCreGridFilters.FilterFromDate = DateTimeFromQDate(calDebCreFilterFrom->date());
    DebCreGridFilters.FilterToDate = DateTimeFromQDate(calDebCreFilterTo->date());

    // The login and the place restore run only until a login succeeds. Later shows skip them.
    const bool firstShow = !userLoggedIn();
    if (firstShow) {
        if (frmSplash) {
            frmSplash->ChangeStatus(QStringLiteral("User Login..."));
            frmSplash->hide();
        }
        // A failed or cancelled login defers close() so the show can finish. closeEvent then finds
        // no login, skips the question and the saving, and quits.
        if (!frmLogin->Authenticate()) {
            QTimer::singleShot(0, this, &QWidget::close);
            return;
        }
        if (frmSplash) {
            frmSplash->show();
            frmSplash->ChangeStatus(QStringLiteral("Logged in..."));
            frmSplash->ChangeStatus(QStringLiteral("Loading Main Form..."));
        }
        WriteMaintenanceTool();
        // A limited user may not replace the whole book.
        tbRestore->setEnabled(LoggedUserType == 0);
    }

    MainFormLoading = true;
    if (firstShow) {
        QString title = QStringLiteral("Welcome, ") + LoggedUserName + QStringLiteral("! - Quorbel");
        if (IsDemoDatabase)
            title += QStringLiteral(" [Demo Database]");
        setWindowTitle(title);
        ToolBarPage->setCurrentWidget(tlbrPageHome);
        // The place is the inside of the window, as it is saved: the frame
        // the desktop draws around it is not known yet, and mixing the two
        // moved the window up by its title bar on every start.
        QRect place = geometry();
        const int top = SettingsFile->readInteger(kMain, QStringLiteral("MainFormPosTop"), 0);
        const int left = SettingsFile->readInteger(kMain, QStringLiteral("MainFormPosLeft"), 0);
        // Zero is taken to mean nothing was stored, so a saved position of exactly 0 keeps the
        // current coordinate.
        if (top != 0)
            place.moveTop(top);
        if (left != 0)
            place.moveLeft(left);
        // Without stored values the size is 1024 by 575.
        place.setSize(QSize(SettingsFile->readInteger(kMain, QStringLiteral("MainFormWidth"), 1024),
                            SettingsFile->readInteger(kMain, QStringLiteral("MainFormHeight"), 575)));
        setGeometry(place);
        // Runs after setGeometry, so a stale place from another screen layout is pulled back into
        // view.
        keepOnAvailableScreen(this);
        if (frmSplash) {
            frmSplash->ChangeStatus(QStringLiteral("Started..."));
            frmSplash->hide();
        }
    }
    MainFormLoading = false;

    // Each frame's OnFrameShow runs before the Debtors and Creditors grids are refreshed with the
    // filters read above.
    frameDebtorsAndCreditors->OnFrameShow();
    frameWidgets->OnFrameShow();
    frameTransSmry->OnFrameShow();
    frameDebtorsAndCreditors->RefreshAllGrids();

    // Applies the saved maximized state, and otherwise clears both the minimized and maximized
    // flags so the saved size is used.
    if (SettingsFile->readBool(kMain, QStringLiteral("MainFormMaximized"), false))
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

bool TfrmMain::event(QEvent *event)
{
    // Posted custom event types are handled here and consumed. Every other event goes to the base
    // class.
    if (event->type() == AccountingDataChangedEvent()) {
        OnMessageAccountingDataChanged();
        return true;
    }
    if (event->type() == ShowStatusBarTextEvent()) {
        OnMessageShowStatusBarText();
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::OnMessageAccountingDataChanged()
{
    frameWidgets->OnAccountingDataChanged();
    frameTransSmry->OnAccountingDataChanged();
    frameDebtorsAndCreditors->OnAccountingDataChanged();
    // History may not have been created yet.
    if (frmHistory)
        frmHistory->OnAccountingDataChanged();
}

void TfrmMain::OnMessageShowStatusBarText()
{
    StatusBarLabel->setText(StatusBarText);
    // A message does not restart a running timer. Texts set at 0 s and at 4 s are both cleared at
    // 5 s, so the second one shows for 1 s.
    if (!StatusBarResetTimer->isActive())
        StatusBarResetTimer->start();
}

void TfrmMain::StatusBarResetTimerTimer()
{
    StatusBarResetTimer->stop();
    StatusBarLabel->clear();
}

void TfrmMain::ToolBarPageChange(int index)
{
    QWidget *page = ToolBarPage->widget(index);
    // Accounting shows Transactions Summary and Debtors and Creditors shows its own view. Home,
    // Reports and any other page show Widgets.
    if (page == tlbrPageAccounting)
        BottomTabPage->setCurrentWidget(bTabTransSmry);
    else if (page == tlbrPageDebCre)
        BottomTabPage->setCurrentWidget(bTabDebCre);
    else
        BottomTabPage->setCurrentWidget(bTabWidgets);
}

void TfrmMain::ToolBarPageHelpClick()
{
    OpenManual();
}

void TfrmMain::lblContactUsClick()
{
    QDesktopServices::openUrl(QUrl(ContactWebSite));
}

void TfrmMain::sliDebCreStateChanged()
{
    // Not checked against FilterControlsUpdating, so every switch change refreshes the grids.
    DebCreGridFilters.IsDebtor = sliDebCre->isChecked();
    frameDebtorsAndCreditors->RefreshAllGrids();
}

void TfrmMain::chDebCreFilterByNameClick()
{
    if (FilterControlsUpdating)
        return;
    DebCreGridFilters.FilterByName = chDebCreFilterByName->isChecked();
    DebCreGridFilters.FilterName = edDebCreFilterByName->text().trimmed();
    frameDebtorsAndCreditors->RefreshAllGrids();
}

void TfrmMain::edDebCreFilterByNameChange()
{
    // While name filtering is off, the text is only read when the box is ticked.
    if (!chDebCreFilterByName->isChecked())
        return;
    FilterControlsUpdating = true;
    // Unticks the box when the text changes, so the grids show unfiltered rows until the user
    // ticks it again with the new name.
    chDebCreFilterByName->setChecked(false);
    FilterControlsUpdating = false;
    DebCreGridFilters.FilterByName = false;
    DebCreGridFilters.FilterName = edDebCreFilterByName->text().trimmed();
    frameDebtorsAndCreditors->RefreshAllGrids();
}

void TfrmMain::chDebCreFilterByDateClick()
{
    if (FilterControlsUpdating)
        return;
    DebCreGridFilters.FilterByDate = chDebCreFilterByDate->isChecked();
    DebCreGridFilters.FilterFromDate = DateTimeFromQDate(calDebCreFilterFrom->date());
    DebCreGridFilters.FilterToDate = DateTimeFromQDate(calDebCreFilterTo->date());
    frameDebtorsAndCreditors->RefreshAllGrids();
}

void TfrmMain::calDebCreFilterChange()
{
    // A change made while FormCreate sets the dates, or while date filtering is off, is only read
    // later, when the box is ticked.
    if (FilterControlsUpdating || !chDebCreFilterByDate->isChecked())
        return;
    FilterControlsUpdating = true;
    // Like the name filter, the box is unticked and the grids show every date until the user ticks
    // it again.
    chDebCreFilterByDate->setChecked(false);
    FilterControlsUpdating = false;
    DebCreGridFilters.FilterByDate = false;
    DebCreGridFilters.FilterFromDate = DateTimeFromQDate(calDebCreFilterFrom->date());
    DebCreGridFilters.FilterToDate = DateTimeFromQDate(calDebCreFilterTo->date());
    frameDebtorsAndCreditors->RefreshAllGrids();
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Reacts only while visible, so the hide below does not trigger another move to the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        ApplicationEventsMinimize();
}

void TfrmMain::ApplicationEventsMinimize()
{
    // Without a notification area a hidden window could never be shown
    // again, and the single-instance lock would refuse a new start.
    if (!SettingsFile->readBool(kMain, QStringLiteral("MinimizeToTray"), true) || !TrayAvailable())
        return;
    // Hiding from inside the state change confuses some window managers.
    QTimer::singleShot(0, this, [this] {
        hide();
        setWindowState(windowState() | Qt::WindowMinimized);
    });
    // The tray balloon shows on the first three minimizes only: for stored counts 0, 1 and 2. It
    // shows for 10000 ms.
    const int count = SettingsFile->readInteger(kMain, QStringLiteral("MinimizeCount"), 0);
    if (count < 3) {
        SettingsFile->writeInteger(kMain, QStringLiteral("MinimizeCount"), count + 1);
        TrayIcon->showMessage(QStringLiteral("Quorbel"),
                              QStringLiteral("Quorbel is Minimized to the Tray. You can change this in settings."),
                              QSystemTrayIcon::Information, 10000);
    }
}

void TfrmMain::TrayIconDblClick()
{
    // Clears the minimized flag left by the move to the tray before showing, raising and
    // activating the window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TfrmMain::tbBackupClick()
{
    // Suggests a backup file name each time the dialog opens.
    dbSaveDlg->selectFile(QStringLiteral("Database_Backup.fdb"));
    if (dbSaveDlg->exec() != QDialog::Accepted || dbSaveDlg->selectedFiles().isEmpty())
        return;
    const QString target = dbSaveDlg->selectedFiles().first();
    const QString shownTarget = QDir::toNativeSeparators(target);
    const auto refuseFileOfTheBooks = [&] {
        qCWarning(lcFiles).noquote() << "Backup refused:" << target << "is a file of the books";
        ShowError(QStringLiteral("Failed to backup the Database. Try different location.\r\n\r\n\"%1\" is one of "
                                 "the program's own files; a backup may not replace it.")
                      .arg(shownTarget));
    };
    // Refused before any question, for the served book too.
    if (IsFileOfTheBooks(target)) {
        refuseFileOfTheBooks();
        return;
    }
    // An older backup is replaced as a backup is for; any other file only
    // when the user says so.
    if (QFileInfo::exists(target) && !IsBookBackup(target)
        && !AskYesNo(
            QStringLiteral("\"%1\" already exists and is not a Quorbel backup. Replace it?").arg(shownTarget))) {
        qCInfo(lcFiles).noquote() << "Backup not written: the user kept" << target;
        return;
    }
    // A served book is backed up by its own routine, after the same checks as a local one.
    if (ProgramBookIsServed()) {
        BackupServedBookTo(target);
        return;
    }
    const QString book = BooksFolder() + DatabaseFileName;
    QString detail;
    // BackupBook checks again, and can still refuse the target as a file of the books.
    switch (BackupBook(book, target, detail)) {
    case BackupOutcome::Saved:
        qCInfo(lcFiles).noquote() << "Backup written:" << book << "to" << target;
        ShowInfo(QStringLiteral("Database Backup Success.\r\n\r\nSaved %1 to \"%2\".")
                     .arg(openBookDescription(), shownTarget));
        break;
    case BackupOutcome::NoBook:
        qCWarning(lcFiles).noquote() << "Backup failed: no book at" << book;
        ShowError(QStringLiteral("Failed to backup the Database."));
        break;
    case BackupOutcome::TargetIsBookFile:
        refuseFileOfTheBooks();
        break;
    case BackupOutcome::CopyFailed:
        qCWarning(lcFiles).noquote() << "Backup of" << book << "to" << target << "failed:" << detail;
        ShowError(QStringLiteral("Failed to backup the Database. Try different location.\r\n\r\n%1").arg(detail));
        break;
    }
}

void TfrmMain::tbRestoreClick()
{
    // Only user type 0 may restore. The button is also disabled for other users at login.
    if (LoggedUserType != 0) {
        ShowError(QStringLiteral("Only an Administrator can restore the Database."));
        return;
    }
    dbOpenDlg->selectFile(QStringLiteral("Database_Backup.fdb"));
    if (dbOpenDlg->exec() != QDialog::Accepted || dbOpenDlg->selectedFiles().isEmpty())
        return;
    const QString source = dbOpenDlg->selectedFiles().first();
    // Rejects a directory or a file that is gone before it stages anything.
    if (!QFileInfo(source).isFile()) {
        qCWarning(lcFiles).noquote() << "Restore not staged:" << source << "is not a file";
        ShowError(QStringLiteral("Failed to restore the Database."));
        return;
    }
    if (ProgramBookIsServed()) {
        RestoreServedBookFrom(source);
        return;
    }
    const QString book = BooksFolder() + DatabaseFileName;
    QString detail;
    // Stages the copy only. The book is replaced at the next start, as the success message says.
    const StageOutcome outcome = StageRestore(source, book, detail);
    if (outcome == StageOutcome::Staged)
        qCInfo(lcFiles).noquote() << "Restore staged:" << source << "replaces" << book << "at the next start";
    else
        qCWarning(lcFiles).noquote() << "Restore of" << source << "not staged:" << detail;
    switch (outcome) {
    case StageOutcome::Staged:
        ShowInfo(QStringLiteral("Please restart to apply the new Database.\r\n\r\nIt will replace %1.")
                     .arg(openBookDescription()));
        break;
    case StageOutcome::NotABook:
        ShowError(QStringLiteral("Failed to restore the Database.\r\n\r\n\"%1\" is not a Quorbel Database:\r\n%2")
                      .arg(QDir::toNativeSeparators(source), detail));
        break;
    case StageOutcome::CopyFailed:
        ShowError(QStringLiteral("Failed to restore the Database.\r\n\r\n%1").arg(detail));
        break;
    }
}

void TfrmMain::CloseWithoutAsking()
{
    // Skips the confirmation and the switch-application dialog, but still saves the window's
    // place.
    m_withoutAsking = true;
    close();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!m_withoutAsking && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    // Quits the application, so closing the main window ends the program even while the tray icon
    // is shown.
    QApplication::quit();
}

bool TfrmMain::FormCloseQuery()
{
    // Closes without asking when no one has logged in or the ConfirmOnClose setting is off.
    if (!userLoggedIn() || !SettingsFile->readBool(kMain, QStringLiteral("ConfirmOnClose"), true))
        return true;
    return AskYesNo(QStringLiteral("Are you sure you want Exit?"));
}

void TfrmMain::FormClose()
{
    // Nothing is saved when no one has logged in.
    if (!userLoggedIn())
        return;
    if (!m_withoutAsking && SettingsFile->readBool(kMain, QStringLiteral("AskTOChangeApp"), true)) {
        frmAskToChangeApp->exec();
        // Ticking the dialog's box turns the question off for later exits.
        SettingsFile->writeBool(kMain, QStringLiteral("AskTOChangeApp"), !frmAskToChangeApp->chDoNotShow->isChecked());
    }
    const bool maximized = isMaximized();
    SettingsFile->writeBool(kMain, QStringLiteral("MainFormMaximized"), maximized);
    // Only a normal window's place is saved, so the stored size stays the one to restore to. Like
    // FormShow, it uses the inside rectangle.
    if (!maximized) {
        const QRect place = geometry();
        SettingsFile->writeInteger(kMain, QStringLiteral("MainFormPosTop"), place.y());
        SettingsFile->writeInteger(kMain, QStringLiteral("MainFormPosLeft"), place.x());
        SettingsFile->writeInteger(kMain, QStringLiteral("MainFormWidth"), place.width());
        SettingsFile->writeInteger(kMain, QStringLiteral("MainFormHeight"), place.height());
    }
    // Runs before the settings are flushed.
    frameWidgets->OnFrameClose();
    SettingsFile->flush();
    // The setting is on by default, so the maintenance tool starts unless it was turned off.
    if (SettingsFile->readBool(kMain, QStringLiteral("AutoUpdate"), true)) {
        qCInfo(lcApp) << "Automatic updating is on: starting the maintenance tool";
        StartMaintenanceTool();
    }
}

void TfrmMain::tbSettingsClick()
{
    ExecForm(Form::Preferences);
    // When the flag is set after the Preferences form closes, it is cleared and the Widgets frame
    // applies the new preferences and reloads its data.
    if (PreferencesChanged) {
        PreferencesChanged = false;
        frameWidgets->OnPreferencesChanged();
        frameWidgets->OnAccountingDataChanged();
    }
}

void TfrmMain::tbAccManagerClick()
{
    ExecForm(Form::AccountsManager);
}
void TfrmMain::tbNewTransactionClick()
{
    ExecForm(Form::NewTransaction);
}
void TfrmMain::tbCategoriesClick()
{
    ExecForm(Form::Categories);
}
void TfrmMain::tbHistoryClick()
{
    // Uses ShowForm, where every other button here uses ExecForm.
    ShowForm(Form::History);
}
void TfrmMain::tbImportStatementClick()
{
    ExecForm(Form::ImportStatement);
}
void TfrmMain::tbAccReportClick()
{
    ExecForm(Form::AccountsReport);
}
void TfrmMain::tbTransReportClick()
{
    ExecForm(Form::TransSmryReport);
}
void TfrmMain::tbIncExpReportClick()
{
    ExecForm(Form::IncExpReport);
}

void TfrmMain::tbLedgerReportClick()
{
    ExecForm(Form::LedgerExport);
}

void TfrmMain::tbAddDebCreClick()
{
    ExecForm(Form::NewDebCre);
}
void TfrmMain::tbDebCreTransClick()
{
    ExecForm(Form::DebCreTransaction);
}
void TfrmMain::tbNewChequeClick()
{
    ExecForm(Form::NewCheque);
}
void TfrmMain::tbChequeUpdateClick()
{
    ExecForm(Form::UpdateCheque);
}
