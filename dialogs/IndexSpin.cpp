/*
 * Attaches a column of two auto-repeating arrow buttons to a line edit it does not own, and
 * filters that edit's key presses so Up and Down step it too. Both routes end in StepBy, which
 * rewrites the edit's text and selects it. The widget itself never takes focus, so the caret stays
 * in the edit.
 */
#include "dialogs/IndexSpin.h"

#include "model/TextConvert.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {

QToolButton* MakeArrow(Qt::ArrowType arrow, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    // Auto-repeat re-emits clicked while the button is held; NoFocus leaves the caret in the buddy
    // edit.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

IndexSpin::IndexSpin(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent),
      buddy(buddy),
      upButton(MakeArrow(Qt::UpArrow, "upButton", this)),
      downButton(MakeArrow(Qt::DownArrow, "downButton", this))
{
    setFocusPolicy(Qt::NoFocus);
    buddy->installEventFilter(this);
    connect(upButton, &QToolButton::clicked, this, [this] { StepBy(1); });
    connect(downButton, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void IndexSpin::StepBy(int steps)
{
    const int64_t current = TextConvert::ParseDecimal(buddy->text().toStdString());
    // Clamped in 64 bits: "1" stepped down gives 0, which becomes 1; "2147483647" stepped up gives
    // 2147483648, which becomes 2147483647.
    const int64_t next = std::clamp<int64_t>(current + steps, 1, std::numeric_limits<int32_t>::max());
    buddy->setText(QString::number(next));
    buddy->selectAll();
}

bool IndexSpin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == buddy && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepBy(key == Qt::Key_Up ? 1 : -1);
            // Consumed, so the edit does not also handle the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void IndexSpin::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The down button takes the odd pixel: a height of 21 gives up 10 and down 11.
    const int half = height() / 2;
    upButton->setGeometry(0, 0, width(), half);
    downButton->setGeometry(0, half, width(), height() - half);
}
