#pragma once
// Pixel geometry and the two drawn-by-hand controls of the windowed dialogs. Dialog units
// map to a fixed 1.5 px in both directions, the scale of a 9 pt Song font at 96 dpi, so
// templates laid out for that font keep their proportions.

#include <QCheckBox>
#include <QFont>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "platform/dialog/dialog_template.h"

namespace platform::qtui {

inline constexpr int kFontPixels = 12;
// A combo's template height includes its dropped list; the box itself is this tall.
inline constexpr int kComboBoxHeight = 20;
inline constexpr int kComboVisibleItems = 15;
// Rows of wrapped static text sit this far apart: the font's own line spacing is far
// looser than the templates were drawn for.
inline constexpr int kLineStep = kFontPixels + 3;
inline constexpr int kIconPixels = 32;

QFont DialogFont();
int DluToPx(int dlu);
// Both edges are converted, so controls that touch in dialog units touch in pixels.
QRect DluToPx(const Rect& r);
// The rectangle a control occupies on screen (a combo's box, an icon's 32 x 32).
QRect ControlGeometry(const ControlTemplate& t);

// Caption text as drawn: "&x" shows x (a mnemonic), "&&" shows one ampersand.
QString WithoutMnemonics(const QString& text);

// Vertical extent of the ink of a line of text around its baseline: ideographs and
// Latin descenders, for the dialog font.
struct InkBox {
    int top = 0;     // negative: above the baseline
    int bottom = 0;  // below the baseline
    int Height() const { return bottom - top; }
};
InkBox LineInk(const QFont& font);

// Check boxes and radio buttons answer a click anywhere in their rectangle, as the
// dialog's controls do, not only on the indicator and the caption.
class CheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class RadioButton : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Static text: single lines are centred vertically on their rectangle, so a label lines up
// with the edit beside it; kMultiLine text wraps from the top.
class StaticText : public QWidget {
  public:
    StaticText(const QString& text, unsigned style, QWidget* parent);
    void SetText(const QString& text);
    QString Text() const { return text_; }
    unsigned Style() const { return style_; }

    // The lines as drawn in the widget's current width.
    QStringList Lines() const;
    // Height the text needs to show its ink completely, and the width of its widest line.
    int NeededHeight() const;
    int NeededWidth() const;
    // Where the ink of the text lies, in widget coordinates.
    QRect InkRect() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int FirstBaseline() const;
    int LineX(const QString& line) const;

    QString text_;
    unsigned style_;
};

// A group box as a frame with its title set into the top line. It has no children: the
// controls it surrounds are its siblings, as in a dialog template.
class GroupFrame : public QWidget {
  public:
    GroupFrame(const QString& title, QWidget* parent);
    void SetTitle(const QString& title);
    QString Title() const { return title_; }

    // Where the title is drawn, and the area inside the frame below the title line, both
    // in the parent's coordinates.
    QRect TitleRect() const;
    QRect InnerRect() const;
    int TitleNeededWidth() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int LineY() const;

    QString title_;
};

}  // namespace platform::qtui
