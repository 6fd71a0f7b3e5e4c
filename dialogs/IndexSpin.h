#pragma once

#include <QWidget>

#include <cstdint>

class QLineEdit;
class QToolButton;

// Up and down arrows attached to a line edit that holds a whole number. The
// edit keeps accepting any typed text; the arrows (and the Up/Down keys in the
// edit) read its number with the standard decimal rule and write back the
// stepped number, kept within 1 and the largest 32-bit value.
class IndexSpin : public QWidget
{
    Q_OBJECT
public:
    IndexSpin(QLineEdit* buddy, QWidget* parent);

    // Adds `steps` (negative: down) to the buddy's number.
    void StepBy(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* buddy;
    QToolButton* upButton;
    QToolButton* downButton;
};
