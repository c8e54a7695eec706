#pragma once

#include "MessageBoxes.h"
#include "Messages.h"

#include <QApplication>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

class QComboBox;

// Creates the private home folders the test's environment points at.
void InitTestEnvironment();

// A private program folder holding copies of the template book files;
// the program-wide state is reset to a fresh start on the real book.
class TestBook
{
public:
    TestBook();
    QString folder() const { return m_dir.path() + u'/'; }
    QString path(const QString &relative) const { return folder() + relative; }

private:
    QTemporaryDir m_dir;
};

// Records every message box instead of showing it. Confirmations are
// answered from `answers` in turn, Yes when it runs out.
class MessageRecorder
{
public:
    struct Message
    {
        MessageKind kind;
        QString text;
    };

    MessageRecorder();
    ~MessageRecorder();

    QList<Message> messages;
    QList<bool> answers;
    // Runs while a confirmation is open, before it is answered: what the
    // event loop of a real question box (a reload) or another desk may do.
    std::function<void(const QString &question)> whileAsking;

    QStringList texts() const;
    void clear() { messages.clear(); }

private:
    MessageHandler m_previous;
};

// A tmpfs of `bytes` mounted on a private folder for the test's life, to
// meet a real full disk. Mounting needs root: `mounted()` is false (and the
// test skips) elsewhere.
class SmallFilesystem
{
public:
    explicit SmallFilesystem(qint64 bytes);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool mounted() const { return m_mounted; }
    QString folder() const { return m_dir.path() + u'/'; }
    // Fills what is left with one file, so the next write meets ENOSPC.
    void fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#define QUORBEL_NEED_SMALL_FILESYSTEM(fs) \
    if (!(fs).mounted())                  \
    QSKIP("a full filesystem needs a tmpfs mount, which needs root; not run here")

// The texts of a list's items, in order.
QStringList ComboTexts(const QComboBox *combo);

#define QUORBEL_TEST_MAIN(TestObject)         \
    int main(int argc, char *argv[])          \
    {                                         \
        InitTestEnvironment();                \
        QApplication app(argc, argv);         \
        UseMessageBoxes();                    \
        QLocale::setDefault(QLocale::c());    \
        TestObject tc;                        \
        QTEST_SET_MAIN_SOURCE_PATH            \
        return QTest::qExec(&tc, argc, argv); \
    }
