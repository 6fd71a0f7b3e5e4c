#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPixmap>

QPixmap ProgramIcon::Render(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    // Rounded blue tile.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // One incoming route splitting into two: the policy decision.
    QPen route(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(route);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(10, 32);
    path.lineTo(28, 32);
    path.lineTo(44, 18);
    path.moveTo(28, 32);
    path.lineTo(44, 46);
    painter.drawPath(path);

    // Arrow heads.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xff, 0xc8, 0x2e));
    painter.drawPolygon(QPolygonF({QPointF(54, 10), QPointF(40, 13), QPointF(49, 23)}));
    painter.drawPolygon(QPolygonF({QPointF(54, 54), QPointF(40, 51), QPointF(49, 41)}));
    return pixmap;
}

QIcon ProgramIcon::Icon()
{
    // Built per call, not cached: a static QIcon would outlive the application
    // object and free its pixmaps after the GUI is gone.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(Render(size));
    return icon;
}
