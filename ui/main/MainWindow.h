/*
 * Declares the program's single main window and a global pointer to it. Every toolbar page, bottom
 * tab, tool button, filter control, status-bar part, tray item and file dialog is a public
 * pointer, so other code can reach them directly. Public slots are named after the controls and
 * messages they answer. The protected overrides take Qt's general, show, close and change events,
 * and the private helpers build the toolbar, tray menu and shortcuts. The tray check is a static
 * function pointer that can be swapped before the window uses it.
 */
#pragma once

#include <QMainWindow>
#include <QSystemTrayIcon>

class QCheckBox;
class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;
class TframeDebtorsAndCreditors;
class TframeTransSmry;
class TframeWidgets;
class ToggleSwitch;

// The program's one top-level window: the tabbed toolbar, the three views,
// the status bar and the tray icon.
class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Whether the desktop has a notification area to minimize into; tests
    // stand in for the desktop here.
    using TrayCheck = bool (*)();
    // Defaults to Qt's own check. Because it is an inline static, one pointer is shared by every
    // window and can be reassigned beforehand, for example to a function returning false to act as
    // a desktop without a tray.
    static inline TrayCheck TrayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;

    // The three view frames are only forward-declared here, so code that uses these pointers must
    // include the frames' own headers.
    TframeTransSmry *frameTransSmry;
    TframeWidgets *frameWidgets;
    TframeDebtorsAndCreditors *frameDebtorsAndCreditors;

    QTabWidget *ToolBarPage;
    QWidget *tlbrPageHome;
    QWidget *tlbrPageAccounting;
    QWidget *tlbrPageReports;
    QWidget *tlbrPageDebCre;
    QToolButton *ToolBarPageHelp;
    QTabWidget *BottomTabPage;
    QWidget *bTabWidgets;
    QWidget *bTabTransSmry;
    QWidget *bTabDebCre;
    QStatusBar *StatusBar;
    QLabel *StatusBarLabel;
    QTimer *StatusBarResetTimer;
    QSystemTrayIcon *TrayIcon;
    QMenu *PopMenuTray;
    QFileDialog *dbSaveDlg;
    QFileDialog *dbOpenDlg;

    QToolButton *tbSettings;
    QToolButton *tbBackup;
    QToolButton *tbRestore;
    QLabel *lblContactUs;
    QToolButton *tbAccManager;
    QToolButton *tbNewTransaction;
    QToolButton *tbCategories;
    QToolButton *tbHistory;
    QToolButton *tbImportStatement;
    QToolButton *tbAccReport;
    QToolButton *tbTransReport;
    QToolButton *tbIncExpReport;
    QToolButton *tbLedgerReport;
    QToolButton *tbAddDebCre;
    QToolButton *tbDebCreTrans;
    QToolButton *tbNewCheque;
    QToolButton *tbChequeUpdate;

    QLabel *lblShowOnly;
    // The ToggleSwitch from ToggleSwitch.h: a checkable button that paints the text of its current
    // state.
    ToggleSwitch *sliDebCre;
    QCheckBox *chDebCreFilterByName;
    // The name and date filters each pair a check box with their input fields; each change has its
    // own slot below.
    QLineEdit *edDebCreFilterByName;
    QCheckBox *chDebCreFilterByDate;
    QDateEdit *calDebCreFilterFrom;
    QLabel *lblFilterDateTo;
    QDateEdit *calDebCreFilterTo;

public slots:
    void OnMessageAccountingDataChanged();
    void OnMessageShowStatusBarText();
    void StatusBarResetTimerTimer();
    void ToolBarPageChange(int index);
    void ToolBarPageHelpClick();
    void lblContactUsClick();

    void tbSettingsClick();
    void tbBackupClick();
    void tbRestoreClick();
    void tbAccManagerClick();
    void tbNewTransactionClick();
    void tbCategoriesClick();
    void tbHistoryClick();
    void tbImportStatementClick();
    void tbAccReportClick();
    void tbTransReportClick();
    void tbIncExpReportClick();
    void tbLedgerReportClick();
    void tbAddDebCreClick();
    void tbDebCreTransClick();
    void tbNewChequeClick();
    void tbChequeUpdateClick();

    void sliDebCreStateChanged();
    void chDebCreFilterByNameClick();
    void edDebCreFilterByNameChange();
    void chDebCreFilterByDateClick();
    void calDebCreFilterChange();

    void ApplicationEventsMinimize();
    void TrayIconDblClick();

    // Closes as the window's close box does (settings saved, the books
    // closed), but asks nothing: the desktop is ending the program.
    void CloseWithoutAsking();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void buildToolbar();
    void buildTrayMenu();
    void buildShortcuts();
    void runTrayDebCre(bool debtors, QToolButton *button);
    bool userLoggedIn() const;

    bool m_withoutAsking = false;
};

// Startup.cpp reads this after ShowMainForm to close a visible window when an end was requested.
extern TfrmMain *frmMain;
