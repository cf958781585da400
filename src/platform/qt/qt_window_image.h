#pragma once
// A picture of a dialog window as a desktop would frame it. Offscreen windows have no
// frame of their own, and a screenshot without its caption would not show the caption's
// text, so the caption bar is drawn here.

#include <QImage>
#include <QRect>

class QWidget;

namespace platform::qtui {

struct WindowImage {
    QImage image;
    QRect captionText;  // where the caption's text was drawn
    QRect client;       // where the window's contents were drawn
};

// The window's title, icon and minimise box (Qt::WindowMinimizeButtonHint) come from view.
WindowImage RenderWindow(QWidget& view);

}  // namespace platform::qtui
