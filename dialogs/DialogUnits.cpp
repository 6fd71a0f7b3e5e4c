#include "dialogs/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded, as the layouts were
    // designed against; the height is the font's full line height.
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int total = metrics.horizontalAdvance(letters);
    if (total > 0)
        avgWidth = static_cast<int>(std::lround(total / 52.0));
    if (metrics.height() > 0)
        charHeight = metrics.height();
}

QFont DialogUnits::DialogFont()
{
    return QApplication::font();
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const
{
    const int left = x * avgWidth / 4;
    const int top = y * charHeight / 8;
    // Right and bottom edges are converted on their own, so adjacent controls
    // that touch in dialog units also touch in pixels.
    const int right = (x + width) * avgWidth / 4;
    const int bottom = (y + height) * charHeight / 8;
    return QRect(left, top, right - left, bottom - top);
}

QSize DialogUnits::ToPixels(int width, int height) const
{
    return QSize(width * avgWidth / 4, height * charHeight / 8);
}

void DialogUnits::Place(QWidget* widget, int x, int y, int width, int height) const
{
    widget->setGeometry(ToPixels(x, y, width, height));
}
