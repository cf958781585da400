/*
 * Measures the widgets of a dialog view as they stand and words each misfit as a sentence.
 * FindLayoutProblems builds a Checker, which takes the view's font and derives its metrics once;
 * Run then goes through the controls in template order, testing glyphs, room for text, page bounds
 * and group frames, and compares pairs of controls last. The findings gather in one list, in the
 * order the tests run. Nothing is resized or changed, so the result holds only for the size,
 * style, font and texts at the time of the call.
 */
#include "platform/qt/qt_layout_check.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_dialog_view.h"

namespace platform::qtui {

namespace {

using Control = QtDialogView::Control;

// Text inside a push button keeps this much from each edge (frame and padding).
constexpr int kButtonTextInset = 4;

std::string Utf8(const QString& s) { return s.toStdString(); }

// The caption a control shows now (labels and buttons can be renamed at run time).
QString Caption(const Control& c) {
    // The template's kind picks the cast and nothing checks it at run time, so the view has to
    // create the matching widget class for each kind. Kinds without a caption give an empty
    // string, which the callers skip.
    switch (c.tmpl->kind) {
        case ControlKind::Static:
            return static_cast<StaticText*>(c.widget)->Text();
        case ControlKind::GroupBox:
            return static_cast<GroupFrame*>(c.widget)->Title();
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            return static_cast<QAbstractButton*>(c.widget)->text();
        default:
            return {};
    }
}

// Every text a control can show: its caption, a combo's items, an edit field's text.
QStringList Texts(const Control& c) {
    QStringList texts;
    if (QString caption = Caption(c); !caption.isEmpty()) texts << caption;
    if (auto* combo = qobject_cast<QComboBox*>(c.widget)) {
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        // The text typed into an editable combo need not be one of its items, so it is added
        // separately.
        if (combo->isEditable()) texts << combo->currentText();
    } else if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) {
        // In the other echo modes the field masks its text, and a finding would quote characters
        // out of it.
        if (edit->echoMode() == QLineEdit::Normal) texts << edit->text();
    }
    return texts;
}

// Names a control inside a finding: one with id 7 and caption OK gives "control 7 (", its kind,
// the quoted caption and ")". Controls that carry kStaticId cannot be told apart by number, so
// they get the kind and caption alone.
std::string Describe(const Control& c) {
    std::string out;
    if (c.tmpl->id != kStaticId) out = "control " + std::to_string(c.tmpl->id) + " (";
    out += ControlKindName(c.tmpl->kind);
    QString caption = Caption(c);
    if (!caption.isEmpty()) out += " \"" + Utf8(caption) + "\"";
    if (c.tmpl->id != kStaticId) out += ")";
    return out;
}

std::string Px(int px) { return std::to_string(px) + " px"; }

// Pads to at least four hex digits: 0x41 gives U+0041, 0x1F600 gives U+1F600. Even eight digits
// need only 11 bytes with the prefix and the terminator, so the buffer always suffices.
std::string CodePoint(char32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    return hex;
}

// The empty test matters for intersections: rectangles that do not meet count as zero, and two
// negative sides cannot multiply to a positive area.
int Area(const QRect& r) { return r.isEmpty() ? 0 : r.width() * r.height(); }

class Checker {
  public:
    explicit Checker(const QtDialogView& view)
        : view_(view),
          font_(view.font()),
          fm_(font_),
          raw_(QRawFont::fromFont(font_)),
          ink_(LineInk(font_)),
          prefix_("dialog " + std::to_string(view.Template().id) + ": ") {}

    std::vector<std::string> Run() {
        Glyphs(QString::fromStdString(view_.Template().caption), "the caption");
        for (const Control& c : view_.Controls()) {
            for (const QString& text : Texts(c)) Glyphs(text, Describe(c));
            Fit(c);
            InsideDialog(c);
            InsideGroup(c);
        }
        // Runs once after the loop because it goes through the pairs itself; inside the loop it
        // would repeat its findings for every control.
        Overlaps();
        // A member is not moved implicitly on return, so without std::move the list would be
        // copied. The Checker gives its findings away here and is good for one run.
        return std::move(problems_);
    }

  private:
    void Report(const std::string& sentence) { problems_.push_back(prefix_ + sentence); }

    // Checked against the dialog font alone: a character some fallback font supplies is
    // drawn in a foreign face, or as an empty box where no font has it.
    void Glyphs(const QString& text, const std::string& where) {
        std::vector<char32_t> missing;
        // Works on whole code points: a character outside the basic plane is two QChars, and
        // neither half could be looked up in the font.
        for (char32_t cp : text.toUcs4()) {
            // Control characters such as tabs and line breaks have no glyph of their own to look
            // for.
            if (cp < 0x20 || cp == 0x7f) continue;
            if (raw_.supportsCharacter(cp)) continue;
            // A character missing several times in one text is reported once, in order of first
            // appearance.
            if (std::find(missing.begin(), missing.end(), cp) == missing.end())
                missing.push_back(cp);
        }
        for (char32_t cp : missing) {
            Report("the font \"" + Utf8(font_.family()) + "\" cannot draw " + CodePoint(cp) +
                   " \"" + Utf8(QString::fromUcs4(&cp, 1)) + "\" in " + where);
        }
    }

    void TooWide(const Control& c, const QString& text, int needed, int available) {
        Report("the text \"" + Utf8(text) + "\" of " + Describe(c) + " needs " + Px(needed) +
               " but only " + Px(available) + " are free");
    }
    void TooLow(const Control& c, int needed, int available) {
        Report("the text of " + Describe(c) + " needs " + Px(needed) + " of height but only " +
               Px(available) + " are free");
    }

    int FrameWidth(const QWidget* w) const {
        return w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    }

    // Width and height are judged apart, so one control can yield two findings. The switch has no
    // default, which lets a compiler that warns about unhandled enumerators point here when a kind
    // is added.
    void Fit(const Control& c) {
        switch (c.tmpl->kind) {
            case ControlKind::Static:
                FitLabel(c);
                break;
            case ControlKind::GroupBox:
                FitGroup(c);
                break;
            case ControlKind::PushButton:
            case ControlKind::DefPushButton:
                FitPushButton(c);
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                FitCheckOrRadio(c);
                break;
            case ControlKind::Edit: {
                // Only the height counts, since a line of text too long for the field scrolls
                // sideways. With ink 14 px high and a 2 px frame the field needs 18 px.
                const int needed = ink_.Height() + 2 * FrameWidth(c.widget);
                if (needed > c.widget->height()) TooLow(c, needed, c.widget->height());
                break;
            }
            case ControlKind::ComboBox:
                FitCombo(c);
                break;
            case ControlKind::Icon:
            case ControlKind::ProgressBar:
            case ControlKind::ListView:  // it scrolls what it cannot show
                break;
        }
    }

    void FitLabel(const Control& c) {
        QWidget* w = c.widget;
        auto* label = static_cast<StaticText*>(w);
        if (label->Text().isEmpty()) return;
        if (label->NeededWidth() > w->width()) {
            TooWide(c, WithoutMnemonics(label->Text()), label->NeededWidth(), w->width());
        }
        if (label->NeededHeight() > w->height()) TooLow(c, label->NeededHeight(), w->height());
    }

    void FitGroup(const Control& c) {
        QWidget* w = c.widget;
        auto* group = static_cast<GroupFrame*>(w);
        if (group->TitleNeededWidth() > w->width()) {
            TooWide(c, WithoutMnemonics(group->Title()), group->TitleNeededWidth(), w->width());
        }
        // A frame without a title has no text to make room for, so it may be lower than a line.
        if (!group->Title().isEmpty() && ink_.Height() > w->height()) {
            TooLow(c, ink_.Height(), w->height());
        }
    }

    void FitPushButton(const Control& c) {
        QWidget* w = c.widget;
        const int frame = FrameWidth(w);
        const QString text = WithoutMnemonics(static_cast<QAbstractButton*>(w)->text());
        if (text.isEmpty()) return;
        const int inset = frame + kButtonTextInset;
        // The text is measured without its mnemonic marker, which is not drawn. Text 60 px wide in
        // a 2 px frame has an inset of 6 on each side and needs 72 px. The height test below
        // counts the frame but no padding.
        const int needed = fm_.horizontalAdvance(text) + 2 * inset;
        if (needed > w->width()) TooWide(c, text, needed, w->width());
        if (ink_.Height() + 2 * frame > w->height()) {
            TooLow(c, ink_.Height() + 2 * frame, w->height());
        }
    }

    void FitCheckOrRadio(const Control& c) {
        auto* button = static_cast<QAbstractButton*>(c.widget);
        QStyle* style = button->style();
        const bool check = c.tmpl->kind == ControlKind::CheckBox;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // The style decides how much the indicator and its gap take; what it leaves for the
        // caption is the width to compare with.
        const QRect contents = style->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
        const QString text = WithoutMnemonics(button->text());
        const int needed = fm_.horizontalAdvance(text);
        if (!text.isEmpty() && needed > contents.width()) {
            TooWide(c, text, needed, std::max(0, contents.width()));
        }
        const int indicator = style->pixelMetric(
            check ? QStyle::PM_IndicatorHeight : QStyle::PM_ExclusiveIndicatorHeight, nullptr,
            button);
        // The indicator needs its height even without a caption. With ink 14 px and an indicator
        // 16 px high, a button 15 px high is reported as needing 16.
        const int tall = std::max(text.isEmpty() ? 0 : ink_.Height(), indicator);
        if (tall > button->height()) TooLow(c, tall, button->height());
    }

    void FitCombo(const Control& c) {
        auto* combo = static_cast<QComboBox*>(c.widget);
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // initFrom fills in only what all widgets share; the combo's own fields are set by hand
        // because the style may lay out the edit field by them.
        option.editable = combo->isEditable();
        option.frame = true;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        // The field's text keeps off the field's edges a little.
        const int available = field.width() - 2 * FrameWidth(combo);
        // Only the widest text is reported, so a combo with many long items gives one finding
        // about width.
        QString widest;
        int widestPx = 0;
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        if (combo->isEditable()) texts << combo->currentText();
        for (const QString& text : texts) {
            int px = fm_.horizontalAdvance(text);
            if (px > widestPx) {
                widestPx = px;
                widest = text;
            }
        }
        if (widestPx > available) TooWide(c, widest, widestPx, std::max(0, available));
        if (ink_.Height() > field.height()) TooLow(c, ink_.Height(), field.height());
    }

    void InsideDialog(const Control& c) {
        // The page the controls sit on: the window, or more where the window scrolls.
        const QRect client(QPoint(0, 0), view_.Page()->size());
        const QRect r = c.widget->geometry();
        // An empty rectangle covers nothing and cannot stick out. The edges reported below are
        // inclusive: a control at x 90 that is 20 px wide spans 90..109.
        if (r.isEmpty() || client.contains(r)) return;
        Report(Describe(c) + " lies outside the dialog: it spans x " + std::to_string(r.left()) +
               ".." + std::to_string(r.right()) + ", y " + std::to_string(r.top()) + ".." +
               std::to_string(r.bottom()) + " of a " + std::to_string(client.width()) + " x " +
               std::to_string(client.height()) + " px dialog");
    }

    // What of a control must stay clear of frames and titles: a label's ink, or the
    // whole widget.
    static QRect Body(const Control& c) {
        // A label's widget is often larger than its text, and the blank part may lie under a
        // neighbour unseen. The ink is in the label's own coordinates, so it is shifted to the
        // page's to compare with other geometries.
        if (c.tmpl->kind == ControlKind::Static) {
            auto* label = static_cast<StaticText*>(c.widget);
            return label->InkRect().translated(c.widget->pos());
        }
        return c.widget->geometry();
    }

    void InsideGroup(const Control& c) {
        const QRect r = c.widget->geometry();
        if (r.isEmpty()) return;
        // The group that holds most of the control; the innermost if groups nest.
        const GroupFrame* owner = nullptr;
        for (const Control& g : view_.Controls()) {
            if (g.widget == c.widget || g.tmpl->kind != ControlKind::GroupBox) continue;
            const QRect gr = g.widget->geometry();
            // The group must be larger than the control and hold more than half of it. Of a 100 x
            // 20 control with 60 px of its width inside, 2 * 1200 exceeds 2000, so it counts;
            // exactly half does not. Doubling avoids the rounding of a division.
            if (Area(gr) <= Area(r) || 2 * Area(gr & r) <= Area(r)) continue;
            if (!owner || Area(gr) < Area(owner->geometry())) {
                owner = static_cast<const GroupFrame*>(g.widget);
            }
        }
        const QRect body = Body(c);
        if (owner && !body.isEmpty() && !owner->InnerRect().contains(body)) {
            Report(Describe(c) + " sticks out of the frame of group box \"" + Utf8(owner->Title()) +
                   "\"");
        }
        // Goes through all groups again, not just the owner: a control that belongs to another
        // group, or to none, can still cover a title.
        for (const Control& g : view_.Controls()) {
            if (g.widget == c.widget || g.tmpl->kind != ControlKind::GroupBox) continue;
            // A frame around the whole titled group runs nowhere near its title.
            if (c.tmpl->kind == ControlKind::GroupBox && r.contains(g.widget->geometry())) continue;
            const QRect title = static_cast<const GroupFrame*>(g.widget)->TitleRect();
            if (!title.isEmpty() && !body.isEmpty() && title.intersects(body)) {
                Report(Describe(c) + " covers the title of group box \"" +
                       Utf8(static_cast<const GroupFrame*>(g.widget)->Title()) + "\"");
            }
        }
    }

    // Takes each pair once, as j starts after i. Two interactive controls are compared by their
    // whole widgets, a label and an interactive control by the label's ink; other pairs, such as
    // two labels, are left alone. Neighbours that only touch, say x 0..49 and 50..99, do not
    // intersect.
    void Overlaps() {
        const auto& all = view_.Controls();
        for (size_t i = 0; i < all.size(); ++i) {
            const ControlKind ki = all[i].tmpl->kind;
            for (size_t j = i + 1; j < all.size(); ++j) {
                const ControlKind kj = all[j].tmpl->kind;
                if (IsInteractiveKind(ki) && IsInteractiveKind(kj)) {
                    if (all[i].widget->geometry().intersects(all[j].widget->geometry())) {
                        Report(Describe(all[i]) + " and " + Describe(all[j]) + " overlap");
                    }
                } else if (IsInteractiveKind(ki) != IsInteractiveKind(kj) &&
                           (ki == ControlKind::Static || kj == ControlKind::Static)) {
                    const Control& label = ki == ControlKind::Static ? all[i] : all[j];
                    const Control& other = ki == ControlKind::Static ? all[j] : all[i];
                    if (Body(label).intersects(other.widget->geometry())) {
                        Report("the text of " + Describe(label) + " is hidden under " +
                               Describe(other));
                    }
                }
            }
        }
    }

    const QtDialogView& view_;
    // Has to stay ahead of fm_, raw_ and ink_: members are initialised in the order of
    // declaration, and those three are built from it.
    QFont font_;
    QFontMetrics fm_;
    QRawFont raw_;
    InkBox ink_;
    std::string prefix_;
    std::vector<std::string> problems_;
};

}  // namespace

// Geometries are read as they are, so the view must be laid out before the call.
std::vector<std::string> FindLayoutProblems(const QtDialogView& view) {
    return Checker(view).Run();
}

}  // namespace platform::qtui
