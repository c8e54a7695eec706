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
    QPointer<QWidget> skip(except);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != skip.data() && modal->isVisible()) {
            action(modal);
            return;
        }
        if (timer->elapsed() > timeoutMs)
            qFatal("no modal window appeared");
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

void AnswerFileDialog(const QString &file, QWidget *except)
{
    WhenModalShown(
        [file](QWidget *window) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            if (!dialog)
                qFatal("the modal window is not a file dialog");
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
