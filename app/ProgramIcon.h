#pragma once

#include <QIcon>

// The program's icon: a router box with two diverging route arrows, drawn in
// code so that the program carries no image files.
class ProgramIcon
{
public:
    // The icon in the usual sizes (16 to 64 pixels; larger ones are scaled).
    static QIcon Icon();
    // One rendering of `size` x `size` pixels (the desktop entry's PNG).
    static QPixmap Render(int size);
};
