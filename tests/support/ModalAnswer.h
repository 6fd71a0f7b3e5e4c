#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type T as soon as it is on screen, from a
// polling timer, so a test never blocks on exec(). `answer` gets the dialog.
template <typename T>
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(std::function<void(T*)> answer, int intervalMs = 5)
        : answerFn(std::move(answer))
    {
        timer.setInterval(intervalMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer.stop();
            ++answered;
            answerFn(dialog);
        });
        timer.start();
    }

    int answered = 0;

private:
    std::function<void(T*)> answerFn;
    QTimer timer;
};
