#pragma once

class QDialog;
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
// Ends the program as the desktop asks: the main window closes without a
// question, or, before it exists, the program just stops.
void CloseOnTermination();

// Shows a dialog modally; false when it does not exist.
bool ExecForm(Form form);
// Shows a window beside the main window and brings it to the front; false
// when it does not exist.
bool ShowForm(Form form);

// The maintenance tool carried by the program: written beside it at the
// first show, started at exit when automatic updating is on.
void WriteMaintenanceTool();
void StartMaintenanceTool();
