/*
 * Polls the event loop every 10 ms for an active, visible modal window other than the excluded
 * one, then hands it to the test's action. AnswerFileDialog builds on this to pick or cancel a
 * file in Qt's own file dialog. The first poll is posted with a zero delay, so it runs once the
 * caller's exec() is spinning the loop.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>

#include <memory>

void WhenModalShown(std::function<void(QWidget *)> action, QWidget *except, int timeoutMs)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // QPointer becomes null if the excluded window is destroyed, so the comparison never reads a
    // dangling pointer.
    QPointer<QWidget> skip(except);
    // The poll holds itself only weakly: the pending timer keeps it alive,
    // and it goes with the last one.
    auto poll = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> self = poll;
    *poll = [=]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != skip.data() && modal->isVisible()) {
            action(modal);
            return;
        }
        // Past the timeout the whole test process aborts instead of waiting forever.
        if (timer->elapsed() > timeoutMs)
            qFatal("no modal window appeared");
        if (const auto again = self.lock())
            QTimer::singleShot(10, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

void AnswerFileDialog(const QString &file, QWidget *except)
{
    WhenModalShown(
        [file](QWidget *window) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            if (!dialog)
                qFatal("the modal window is not a file dialog");
            // The answer works through Qt's dialog widgets, so a platform dialog is refused at
            // once.
            if (!dialog->testOption(QFileDialog::DontUseNativeDialog))
                qFatal("a native file dialog");
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(file);
            static_cast<QDialog *>(dialog)->accept(); // checks the file as "Open" does
        },
        except);
}
