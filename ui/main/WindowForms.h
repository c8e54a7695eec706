#pragma once

#include <QObject>

class QDialog;
class TerminationSignals;
class TfrmLogin;
class TfrmPreferences;

extern TfrmLogin *frmLogin;
extern TfrmPreferences *frmPreferences;

// Every window of the program is created once, in a fixed order, and
// reused until exit. The main window opens the dialogs through here.
enum class Form {
    AccountsManager,
    Login,
    Preferences,
    NewTransaction,
    Categories,
    AccountsReport,
    TransSmryReport,
    IncExpReport,
    NewDebCre,
    DebCreTransaction,
    NewCheque,
    UpdateCheque,
    LedgerExport,
    History,
    ImportStatement,
};

void CreateForms();
void DestroyForms();
void ShowMainForm();

// Ends the program as the desktop asks once a termination is requested,
// whatever it is doing then: every dialog and message box that is modal,
// open then or opened later, closes as by Escape (a question is answered
// No), and the main window closes without a question as soon as it is not
// in the middle of showing; before it exists the program just stops (start-up
// looks at the request between its stages). Later requests add nothing.
// Closing stops with this object.
class TerminationCloser : public QObject
{
public:
    explicit TerminationCloser(TerminationSignals &termination);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close(int signal);
    void closeMainWindow();

    bool m_closing = false;
};

// Shows a dialog modally; false when it does not exist.
bool ExecForm(Form form);
// Shows a window beside the main window and brings it to the front; false
// when it does not exist.
bool ShowForm(Form form);

// The maintenance tool carried by the program: written beside it at the
// first show, started at exit when automatic updating is on.
void WriteMaintenanceTool();
void StartMaintenanceTool();
