#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// Converts layouts given in dialog units to pixels from the dialog font's
// metrics: x = dlu * avgCharWidth / 4, y = dlu * height / 8, where the average
// width is that of the 52 letters a-z and A-Z, rounded.
class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);
    // The font every window of the program uses.
    static QFont DialogFont();

    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(int width, int height) const;
    // Places `widget` at the rectangle given in dialog units.
    void Place(QWidget* widget, int x, int y, int width, int height) const;
    int baseX() const { return avgWidth; }
    int baseY() const { return charHeight; }

private:
    int avgWidth = 6;
    int charHeight = 13;
};
