#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFileDevice;
class QImage;
class QSocketNotifier;

// What differs between Linux and Windows lives here and only here. Only the
// Linux side is built; each function says what it does on Windows.

// The user's own folder for the program's data (the log, per-user books):
// ~/.local/share/Quorbel on Linux, %APPDATA%\Quorbel on Windows. Created
// when missing; empty when it cannot be made.
QString UserDataFolder();

// ------------------------------------------------------------------- files

// Pushes what was written to the open file down to the disk, where a full
// disk shows; false with the reason in `error` when it did not get there.
// Linux: fsync. Windows: FlushFileBuffers on the file's handle.
bool SyncFileToDisk(QFileDevice &file, QString *error = nullptr);

// Puts `from` in place of `to` in one step, so `to` is at every moment
// either the old file whole or the new one; both lie in one folder. False
// with the reason in `error` when it could not; both are then as they were.
// Linux: rename(2). Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH (fails while another program has `to` open).
bool ReplaceFile(const QString &from, const QString &to, QString *error = nullptr);

// Gives the existing file the second name `link`; false when the file system
// cannot (the caller copies instead). Linux: link(2). Windows:
// CreateHardLinkW, on NTFS only.
bool HardLinkFile(const QString &existing, const QString &link);

// Only the file's owner may read and write it (MakeOwnerOnly) or also run it
// (MakeOwnerOnlyProgram). Linux: mode 0600 or 0700. Windows: an ACL granting
// only the current user, without the entries inherited from the folder.
bool MakeOwnerOnly(const QString &path);
bool MakeOwnerOnlyProgram(const QString &path);

// The open file gets the permissions of MakeOwnerOnly: a file written
// under a temporary name (an export, a backup, a copy of a book) gets them
// before it is put in place, whatever the umask and whatever the file it
// replaces allowed. False with the reason in `error`. Linux: fchmod 0600.
// Windows: SetSecurityInfo on the file's handle with the owner-only ACL.
bool MakeOpenFileOwnerOnly(QFileDevice &file, QString *error = nullptr);

// True when the existing file may be read and written by its owner alone.
// Linux: no group or other bits in its mode. Windows: its DACL grants no
// account but the current user.
bool IsOwnerOnly(const QString &path);

// True when the folder exists, belongs to this user and no one else may
// write into it: only there may the program start a file it wrote. A link
// to a folder is not one. Linux: owned by the effective user, not writable
// by group or others. Windows: owned by the current user
// (GetNamedSecurityInfoW) with a DACL that lets no other account write.
bool FolderIsPrivate(const QString &folder);

// ----------------------------------------------------------------- folders

// This user's folder for files that live while the program runs (the
// single-instance lock, the maintenance tool written at exit), made when
// missing; empty when there is none that only this user can write into.
// Linux: $XDG_RUNTIME_DIR, or Qt's /tmp/runtime-<user>. Windows:
// %LOCALAPPDATA%\Quorbel.
QString PrivateRuntimeFolder();

// The folder for the embedded engine's lock files: <cache>/quorbel/
// firebird-lock when it can be made and written, else
// <temp>/quorbel-<uid>/firebird-lock when <temp>/quorbel-<uid> is this
// user's private folder (a shared temporary folder may hold one someone
// else made). Empty text when neither can be used. Windows:
// %LOCALAPPDATA%\Quorbel\firebird-lock; %TEMP% is the user's own there, so
// no fallback by user id is needed.
QString FirebirdLockFolderFor(const QString &cacheFolder, const QString &tempFolder);

// Points FIREBIRD_LOCK at FirebirdLockFolderFor(the cache folder, the
// temporary folder) unless the environment already chooses one.
void EnsureFirebirdLockFolder();

// ------------------------------------------------------- desktop launcher

// A launcher for the program on the desktop and in the desktop's menu of
// programs, each made only where none is yet; false when it made neither.
// Linux: <name>.desktop files on the Desktop and in ~/.local/share/
// applications, with `icon` saved as the user's hicolor 256x256 quorbel.png
// when there is none. Windows: a .lnk (IShellLinkW) on the Desktop and in the
// Start Menu's Programs folder, with the icon of the executable itself.
bool CreateDesktopLauncher(const QString &executablePath, const QImage &icon);

// ------------------------------------------------------------- termination

// Requests to end (SIGTERM at logout and shutdown, SIGHUP when the terminal
// or the session closes, SIGINT) reach `onRequest` through the event loop of
// the thread that made this object, with the signal's number; requests that
// come together make one call. While the object lives the default handling
// (ending at once) is off. One per process. Linux: handlers for the three
// signals write to a socket pair watched by a QSocketNotifier. Windows:
// SetConsoleCtrlHandler for the console's Ctrl+C, close, logoff and shutdown
// events and WM_ENDSESSION to the main window, each posting SIGINT or SIGTERM
// to the event loop.
class TerminationHandlers
{
public:
    explicit TerminationHandlers(std::function<void(int signal)> onRequest);
    ~TerminationHandlers();
    TerminationHandlers(const TerminationHandlers &) = delete;
    TerminationHandlers &operator=(const TerminationHandlers &) = delete;

    // False when the handlers could not be installed.
    bool installed() const { return m_notifier != nullptr; }

    // Passes a request on as if `signal` had arrived. Safe in a signal
    // handler and on any thread.
    static void post(int signal);

    // Hands a request that has arrived but not yet met the event loop to
    // `onRequest` now, for work that runs without a loop. Windows: sends
    // the posted requests.
    void deliverPending();

private:
    std::function<void(int)> m_onRequest;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
