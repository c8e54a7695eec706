#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

// Answers modal windows from a test: the action runs on the first modal
// window that is not `except` to appear (within the timeout), from the
// event loop of the exec() that shows it. Chain calls for nested windows.
void WhenModalShown(std::function<void(QWidget *)> action, QWidget *except = nullptr, int timeoutMs = 5000);

// Answers the next file dialog with the file, or cancels it when the file
// is empty; the dialog must be Qt's own, not the platform's.
void AnswerFileDialog(const QString &file, QWidget *except = nullptr);

// Finds a child by object name and type, failing the lookup loudly.
template <typename T>
T *Child(QObject *parent, const char *name)
{
    T *child = parent->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}
