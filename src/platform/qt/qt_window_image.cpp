/*
 * Paints a picture of a window complete with a drawn title bar, without needing a window manager.
 * RenderWindow grabs the widget's contents, draws border, bar, icon, caption buttons and caption
 * around them, and returns the image with the rectangles of the client area and the caption text.
 */
#include "platform/qt/qt_window_image.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/qt/qt_controls.h"

namespace platform::qtui {

namespace {
constexpr int kBorder = 1;
constexpr int kBarHeight = 30;
constexpr int kBoxWidth = 46;  // each caption button
constexpr int kSmallIcon = 16;
constexpr int kTextLeft = 32;
}  // namespace

WindowImage RenderWindow(QWidget& view) {
    view.ensurePolished();
    const QPixmap client = view.grab();
    const int width = client.width() + 2 * kBorder;
    WindowImage out;
    // A 400 x 300 client gives a 402 x 332 image with the client at (1, 31). The grey fill stays
    // visible as the border.
    out.image = QImage(width, client.height() + kBarHeight + 2 * kBorder, QImage::Format_RGB32);
    out.image.fill(QColor(0x70, 0x70, 0x70));
    out.client = QRect(kBorder, kBorder + kBarHeight, client.width(), client.height());

    QPainter p(&out.image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect bar(kBorder, kBorder, client.width(), kBarHeight);
    p.fillRect(bar, Qt::white);
    const QIcon icon = view.windowIcon();
    p.drawPixmap(bar.x() + (kTextLeft - kSmallIcon) / 2, bar.y() + (kBarHeight - kSmallIcon) / 2,
                 icon.pixmap(kSmallIcon, kSmallIcon));

    // Caption buttons: the close box, and the minimise box left of it.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    const int mid = bar.y() + kBarHeight / 2;
    // right() is the last pixel inside the bar, hence the + 1. boxLeft ends up at the leftmost
    // button drawn, and the caption is elided to stop 8 px short of it.
    int boxLeft = bar.right() + 1 - kBoxWidth;
    const int cx = boxLeft + kBoxWidth / 2;
    p.drawLine(QPointF(cx - 5, mid - 5), QPointF(cx + 5, mid + 5));
    p.drawLine(QPointF(cx - 5, mid + 5), QPointF(cx + 5, mid - 5));
    if (view.windowFlags() & Qt::WindowMinimizeButtonHint) {
        boxLeft -= kBoxWidth;
        const int mx = boxLeft + kBoxWidth / 2;
        p.drawLine(QPointF(mx - 5, mid + 0.5), QPointF(mx + 5, mid + 0.5));
    }

    const QFont font = view.font();
    const QFontMetrics fm(font);
    const InkBox ink = LineInk(font);
    const int textLeft = bar.x() + kTextLeft;
    const QString caption =
        fm.elidedText(view.windowTitle(), Qt::ElideRight, std::max(0, boxLeft - 8 - textLeft));
    // ink.top is relative to the baseline, negative above it. With top -11 and height 14 the
    // baseline is 1 + 8 + 11 = 20, leaving 8 px free above and below the ink.
    const int baseline = bar.y() + (kBarHeight - ink.Height()) / 2 - ink.top;
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPoint(textLeft, baseline), caption);
    out.captionText =
        QRect(textLeft, baseline + ink.top, fm.horizontalAdvance(caption), ink.Height());

    p.drawPixmap(out.client.topLeft(), client);
    return out;
}

}  // namespace platform::qtui
