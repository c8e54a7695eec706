// The maintenance tool the program carries and starts at exit when
// "Update automatically" is on. It does no network work: it waits until the
// program has ended, then exits.
// Usage: VST_Maintain.exe <program file name>

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        std::unique_ptr<QLockFile> lock;
        QString error;
        const InstanceLock state = TakeSingleInstanceLock(lock, error);
        if (state == InstanceLock::Taken)
            return 0; // the lock goes with `lock`: the program may start again at once
        if (state == InstanceLock::Failed || waited.elapsed() > 120000)
            return 1;
        QThread::msleep(500);
    }
}
