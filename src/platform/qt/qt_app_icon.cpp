// The application's icon, drawn rather than loaded so that the program carries no image
// files: a blue shield with a small alarm keypad on it.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/qt/qt_backend.h"

namespace platform {

namespace {
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid

    QPainterPath shield;
    shield.moveTo(32, 3);
    shield.cubicTo(40, 8, 48, 10, 57, 10);
    shield.lineTo(57, 30);
    shield.cubicTo(57, 45, 46, 55, 32, 62);
    shield.cubicTo(18, 55, 7, 45, 7, 30);
    shield.lineTo(7, 10);
    shield.cubicTo(16, 10, 24, 8, 32, 3);
    shield.closeSubpath();
    QLinearGradient face(0, 0, 64, 64);
    face.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    face.setColorAt(1, QColor(0x12, 0x3e, 0x8c));
    p.setPen(QPen(QColor(0x0b, 0x24, 0x52), 2.5));
    p.setBrush(face);
    p.drawPath(shield);

    // Status light above a 3 x 4 keypad.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe8, 0x3a, 0x2e));
    p.drawEllipse(QPointF(32, 15), 3, 3);
    const double keyW = 8, keyH = 6, gap = 2.5;
    const double left = 32 - (3 * keyW + 2 * gap) / 2, top = 21;
    p.setBrush(QColor(0xf2, 0xf5, 0xfa));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            p.drawRoundedRect(
                QRectF(left + col * (keyW + gap), top + row * (keyH + gap), keyW, keyH), 1.5, 1.5);
        }
    }
    return pixmap;
}
}  // namespace

bool SaveAppIconPng(int size, const std::string& path) {
    return DrawIcon(size).save(QString::fromStdString(path), "PNG");
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : kAppIconSizes) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace platform
