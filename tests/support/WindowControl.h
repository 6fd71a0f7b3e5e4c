#pragma once

#include <QWidget>

// The window's control of that name; the test stops when there is none, so a
// renamed control fails loudly instead of crashing on a null pointer.
template <typename T>
T* Control(const QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("no control named %s", name);
    return control;
}
