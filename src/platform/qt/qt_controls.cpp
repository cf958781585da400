/*
 * Converts dialog units to pixels and paints static text and group frames by hand, placing both by
 * the ink of their glyphs instead of the font's line height. LineInk supplies that vertical extent
 * to the measuring and the painting methods alike. In each class the two sides also share their
 * placement helpers, so the reported sizes match what paintEvent draws. Nothing is cached: results
 * follow the current text, font and geometry, so a widget needs its final font and size before it
 * is measured.
 */
#include "platform/qt/qt_controls.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <qdrawutil.h>

namespace platform::qtui {

namespace {
// The title sits one character cell in from the frame's left edge, with a little air on
// either side of it where the frame line is broken.
constexpr int kTitleIndent = 8;
constexpr int kTitlePad = 2;
// A frame line and its highlight.
constexpr int kFrameWidth = 2;
}  // namespace

QFont DialogFont() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // A size in pixels, not points, keeps the text in step with the fixed pixel geometry whatever
    // the screen's dpi.
    font.setPixelSize(kFontPixels);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Halves round away from zero: 7 units are 10.5 and give 11.
int DluToPx(int dlu) { return static_cast<int>(std::lround(dlu * 1.5)); }

QRect DluToPx(const Rect& r) {
    int left = DluToPx(r.x), top = DluToPx(r.y);
    // The size is the difference of two rounded edges, not a rounded size: x 1, w 1 gives edges 2
    // and 3, so 1 px wide, and a neighbour at x 2 starts at 3.
    return QRect(left, top, DluToPx(r.x + r.w) - left, DluToPx(r.y + r.h) - top);
}

QRect ControlGeometry(const ControlTemplate& t) {
    QRect r = DluToPx(t.rect);
    switch (t.kind) {
        case ControlKind::ComboBox:
            r.setHeight(kComboBoxHeight);
            break;
        case ControlKind::Icon:
            r.setSize(QSize(kIconPixels, kIconPixels));
            break;
        default:
            break;
    }
    return r;
}

QString WithoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after an ampersand is copied untested, so "A&&B" gives "A&B"; a lone
        // ampersand at the very end is kept.
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

InkBox LineInk(const QFont& font) {
    QFontMetrics fm(font);
    QRect ideograph = fm.tightBoundingRect(QStringLiteral("国"));
    QRect tall = fm.tightBoundingRect(QStringLiteral("bdfhklÅ"));
    QRect descending = fm.tightBoundingRect(QStringLiteral("gjpqy"));
    InkBox ink;
    ink.top = std::min(ideograph.top(), tall.top());
    // Top plus height, because QRect::bottom() is one pixel less: top -10 with height 12 must give
    // 2, not 1.
    ink.bottom =
        std::max(ideograph.top() + ideograph.height(), descending.top() + descending.height());
    return ink;
}

// --- StaticText -----------------------------------------------------------------------

StaticText::StaticText(const QString& text, unsigned style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void StaticText::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

QStringList StaticText::Lines() const {
    QString shown = WithoutMnemonics(text_);
    if (!(style_ & kMultiLine)) return {shown};
    // QTextLayout breaks at line separators, not at newlines. The pair goes first, or its carriage
    // return would stay in the text.
    shown.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line, so it must come before the text range is
        // read.
        line.setLineWidth(width());
        QString piece = shown.mid(line.textStart(), line.textLength());
        // Trailing blanks would count in the advance and shift right-aligned or centred lines.
        while (!piece.isEmpty() &&
               (piece.back().isSpace() || piece.back() == QChar::LineSeparator)) {
            piece.chop(1);
        }
        lines << piece;
    }
    layout.endLayout();
    return lines;
}

int StaticText::FirstBaseline() const {
    InkBox ink = LineInk(font());
    if (style_ & kMultiLine) return -ink.top;
    // With ink from -10 to 2 in a height of 20, the baseline is (20 - 12) / 2 + 10 = 14.
    return (height() - ink.Height()) / 2 - ink.top;
}

int StaticText::LineX(const QString& line) const {
    int advance = QFontMetrics(font()).horizontalAdvance(line);
    // Right wins when both alignment bits are set. A line wider than the widget gets a negative x
    // here and loses its start.
    if (style_ & kAlignRight) return width() - advance;
    if (style_ & kAlignCenter) return (width() - advance) / 2;
    return 0;
}

int StaticText::NeededHeight() const {
    int lines = std::max<int>(1, static_cast<int>(Lines().size()));
    // The last line needs only its ink: three lines with 12 px of ink take 2 * 15 + 12 = 42.
    return (lines - 1) * kLineStep + LineInk(font()).Height();
}

int StaticText::NeededWidth() const {
    QFontMetrics fm(font());
    int widest = 0;
    for (const QString& line : Lines()) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

QRect StaticText::InkRect() const {
    QFontMetrics fm(font());
    InkBox ink = LineInk(font());
    QRect all;
    int baseline = FirstBaseline();
    for (const QString& line : Lines()) {
        if (!line.isEmpty()) {
            // Uniting with the initial null rectangle yields the line's own; text with no
            // characters leaves it null. Empty lines still move the baseline.
            all |= QRect(LineX(line), baseline + ink.top, fm.horizontalAdvance(line), ink.Height());
        }
        baseline += kLineStep;
    }
    return all;
}

void StaticText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    // The inactive colour group is never used, so text looks the same when the window loses
    // activation.
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    int baseline = FirstBaseline();
    for (const QString& line : Lines()) {
        p.drawText(QPoint(LineX(line), baseline), line);
        baseline += kLineStep;
    }
}

// --- GroupFrame -----------------------------------------------------------------------

GroupFrame::GroupFrame(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void GroupFrame::SetTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    update();
}

// The top line runs through the middle of the title's ink, and keeps that height without a title.
int GroupFrame::LineY() const { return LineInk(font()).Height() / 2; }

QRect GroupFrame::TitleRect() const {
    QString shown = WithoutMnemonics(title_);
    if (shown.isEmpty()) return {};
    int advance = QFontMetrics(font()).horizontalAdvance(shown);
    return QRect(x() + kTitleIndent, y(), advance + 2 * kTitlePad, LineInk(font()).Height());
}

QRect GroupFrame::InnerRect() const {
    // A 100 x 60 frame at (10, 20) with LineY 6 gives a 96 x 50 area at (12, 28).
    return geometry().adjusted(kFrameWidth, LineY() + kFrameWidth, -kFrameWidth, -kFrameWidth);
}

int GroupFrame::TitleNeededWidth() const {
    QString shown = WithoutMnemonics(title_);
    if (shown.isEmpty()) return 0;
    // The indent counts on both sides, leaving some top line visible right of the title: a 48 px
    // title needs 16 + 4 + 48 = 68.
    return 2 * kTitleIndent + 2 * kTitlePad + QFontMetrics(font()).horizontalAdvance(shown);
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int line = LineY();
    // An etched line, dark over light, as dialog group boxes are drawn.
    qDrawShadeRect(&p, QRect(0, line, width(), height() - line), palette(), true, 1, 0);
    // TitleRect is in the parent's coordinates, the painter in the widget's own.
    QRect title = TitleRect().translated(-pos());
    if (title.isNull()) return;
    // Erases the frame line behind the title, so it must follow the frame and precede the text.
    p.fillRect(title, palette().color(QPalette::Window));
    p.setFont(font());
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QPoint(title.x() + kTitlePad, -LineInk(font()).top), WithoutMnemonics(title_));
}

}  // namespace platform::qtui
