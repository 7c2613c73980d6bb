/*
 * Gives screen readers and other assistive clients a view of the owner-drawn controls through Qt's
 * accessibility framework. Once InstallAccessibility has registered ControlFactory, Qt passes it a
 * widget and a class name and gets back an interface that reads names, values, states and actions
 * from the live widget. List controls have no child widgets, so their rows are made on demand as
 * numbered interfaces and kept in a map that must shrink with the list. The Notify functions go
 * the other way: the controls call them after a change, and they send events that lead clients to
 * ask again. Masked secrets are read out as a fixed word or as nothing.
 */
#include "controls/Accessibility.h"

#include "controls/Brand.h"
#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/HistoryCard.h"
#include "controls/IconPicker.h"
#include "controls/InputFrame.h"
#include "controls/LogoView.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/OtpCard.h"
#include "controls/Slider.h"
#include "controls/StrengthBar.h"
#include "controls/Surface.h"
#include "controls/SwatchPicker.h"
#include "controls/TextLabel.h"
#include "controls/ToastBar.h"
#include "controls/ToggleSwitch.h"
#include "theme/SecretText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Texts
// -----

// "PASSWORD" → "Password", "ONE-TIME CODE" → "One-time code": card captions are drawn in capitals,
// which a speech synthesiser would spell out letter by letter.
QString SentenceCase(const QString& caption)
{
    // Lowers the whole caption first and then raises the first letter, so "ONE-TIME CODE" becomes
    // "one-time code" and then "One-time code". Names inside a caption lose their capitals too.
    QString text = caption.toLower();
    // An empty caption has no character 0 to write to, so it is returned as it is.
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

// The singular is used for exactly 1; zero takes the plural, as in "0 entries".
QString EntriesText(int count)
{
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

// The words for a hidden value: the same whatever the secret, so that nothing of it shows.
const QString HiddenText = QStringLiteral("hidden");
// Tells an unset value apart from a masked one: a field card checks for emptiness before masking,
// so an empty secret reads as "empty" and not as "hidden".
const QString EmptyText = QStringLiteral("empty");

// Names of the swatches, in cell order (cell 0 is the automatic colour).
const std::array<const char*, 12> SwatchNames{"Automatic color", "Indigo", "Violet", "Pink", "Red",  "Orange",
                                              "Amber",           "Green",  "Teal",   "Sky",  "Blue", "Slate"};

// Cell 0 stands for the letter, and the icons follow it, so cell n shows IconChoices[n - 1]. Cell
// 1 reads element 0, and the last valid cell equals IconChoices.size().
QString IconCellName(int cell)
{
    // Cells out of range share the answer for cell 0, which also keeps the index below from going
    // negative or past the end.
    if (cell <= 0 || cell > int(IconChoices.size())) {
        return QStringLiteral("Letter");
    }
    return SentenceCase(FromUtf8(IconChoices[std::size_t(cell - 1)].Id));
}

// The base of every interface here
// --------------------------------

// A widget's interface whose name is AccessibleNameOf and whose description is the widget's
// accessible description, else its tooltip when the tooltip is not already the name.
class TControlAccessible : public QAccessibleWidget {
public:
    TControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Names and descriptions are worked out at each request, so nothing has to be refreshed here
    // when the widget's texts change. Kinds not handled here go to Qt's own widget interface.
    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return AccessibleNameOf(*widget());
        case QAccessible::Description: {
            const QString description = widget()->accessibleDescription();
            if (!description.isEmpty()) {
                return description;
            }
            const QString tip = widget()->toolTip();
            // AccessibleNameOf falls back to the tooltip, so for a control with no other name the
            // tooltip has already been read as the name. The call to text is virtual, so the
            // comparison uses the name a subclass really reports.
            return tip == text(QAccessible::Name) ? QString() : tip;
        }
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

// Buttons and switches
// --------------------

class TButtonAccessible : public TControlAccessible {
public:
    // The static_cast in Button relies on this constructor taking a TModernButton: the base class
    // keeps a plain QWidget, and the type is known from here on. The other interfaces of single
    // controls follow the same pattern.
    explicit TButtonAccessible(TModernButton* button) : TControlAccessible(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = TControlAccessible::state();
        // A segment of a choice row ("Merge" / "Replace all") is checked while it is chosen.
        if (Button()->Checked()) {
            state.checkable = true;
            state.checked = true;
        }
        return state;
    }

    // The control's own action comes first and Qt's general widget actions, such as setting the
    // focus, follow. doAction mirrors this by passing on the names it does not handle; a name
    // listed here without a branch there would do nothing.
    QStringList actionNames() const override { return QStringList{pressAction()} + TControlAccessible::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            Button()->Click();
        } else {
            TControlAccessible::doAction(action);
        }
    }

private:
    TModernButton* Button() const { return static_cast<TModernButton*>(widget()); }
};

// A switch reads as a check box, and unlike a button it is checkable in both positions, so that
// "off" is reported as unchecked and not as a plain control.
class TSwitchAccessible : public TControlAccessible {
public:
    explicit TSwitchAccessible(TToggleSwitch* toggle) : TControlAccessible(toggle, QAccessible::CheckBox) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = TControlAccessible::state();
        state.checkable = true;
        state.checked = Switch()->Checked();
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{toggleAction(), pressAction()} + TControlAccessible::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Clients differ in which action they send to a check box, so toggle and press are both
        // offered and both end in the same Click.
        if (action == toggleAction() || action == pressAction()) {
            Switch()->Click();
        } else {
            TControlAccessible::doAction(action);
        }
    }

private:
    TToggleSwitch* Switch() const { return static_cast<TToggleSwitch*>(widget()); }
};

// The password history's header line opens and folds its rows.
class THistoryAccessible : public TControlAccessible {
public:
    explicit THistoryAccessible(THistoryCard* card) : TControlAccessible(card, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = TControlAccessible::state();
        state.expandable = true;
        state.expanded = Card()->IsOpen();
        // Expanded and collapsed are separate flags in Qt and must stay opposites: with neither
        // set, a folded card would not be told apart from one that cannot open.
        state.collapsed = !Card()->IsOpen();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + TControlAccessible::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            Card()->Toggle();
        } else {
            TControlAccessible::doAction(action);
        }
    }

private:
    THistoryCard* Card() const { return static_cast<THistoryCard*>(widget()); }
};

// Values: slider and strength bar
// -------------------------------

class TSliderAccessible : public TControlAccessible, public QAccessibleValueInterface {
public:
    explicit TSliderAccessible(TSlider* slider) : TControlAccessible(slider, QAccessible::Slider) {}

    // Clients find the value methods through this cast. The result travels as a void pointer, so
    // the static_cast is needed to move it to the QAccessibleValueInterface part of the object;
    // returning plain this would give the address of another base class.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return TControlAccessible::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        // The position is offered twice: as text here, and as a number through currentValue for
        // clients that use the value interface.
        if (kind == QAccessible::Value) {
            return QString::number(Slider()->Position());
        }
        return TControlAccessible::text(kind);
    }

    QVariant currentValue() const override { return Slider()->Position(); }
    // toInt yields 0 for a variant that does not convert to a number. No bounds are applied here,
    // so the range is left to SetPosition.
    void setCurrentValue(const QVariant& value) override { Slider()->SetPosition(value.toInt()); }
    QVariant maximumValue() const override { return Slider()->Max; }
    QVariant minimumValue() const override { return Slider()->Min; }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + TControlAccessible::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Each action moves by 1, the same step that minimumStepSize reports: from position 16,
        // increase asks for 17 and decrease for 15.
        if (action == increaseAction()) {
            Slider()->SetPosition(Slider()->Position() + 1);
        } else if (action == decreaseAction()) {
            Slider()->SetPosition(Slider()->Position() - 1);
        } else {
            TControlAccessible::doAction(action);
        }
    }

private:
    TSlider* Slider() const { return static_cast<TSlider*>(widget()); }
};

class TStrengthAccessible : public TControlAccessible, public QAccessibleValueInterface {
public:
    explicit TStrengthAccessible(TStrengthBar* bar) : TControlAccessible(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return TControlAccessible::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = TControlAccessible::text(kind);
            // The bar usually has a sighted reader's context around it; without a name of its own
            // it would be announced as a bare progress bar, so a fixed name steps in.
            return name.isEmpty() ? QStringLiteral("Password strength") : name;
        }
        case QAccessible::Value:
            // The word the bar shows ("Strong"), nothing while there is no password.
            return TStrengthBar::LevelLabel(Bar()->Score());
        default:
            return TControlAccessible::text(kind);
        }
    }

    // The number of lit segments out of four.
    QVariant currentValue() const override { return LitSegments(Bar()->Score()); }
    // The bar shows a result and takes no input, so a value written by a client is dropped. The
    // method has to exist because it is pure virtual in the value interface.
    void setCurrentValue(const QVariant& /*value*/) override {}
    QVariant maximumValue() const override { return 4; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    // Turns a score into lit segments. A negative score means no password and lights none, while 0
    // and 1 both light one, so the weakest password still differs from an empty box: -1 gives 0, 0
    // gives 1, 1 gives 1 and 3 gives 3.
    static int LitSegments(int score) { return score < 0 ? 0 : std::max(score, 1); }

private:
    TStrengthBar* Bar() const { return static_cast<TStrengthBar*>(widget()); }
};

// Texts: labels, cards, header, status strip
// ------------------------------------------

class TLabelAccessible : public TControlAccessible {
public:
    TLabelAccessible(QWidget* widget, QAccessible::Role role) : TControlAccessible(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        // These controls have a name but no value of their own; the empty answer leaves name and
        // description as the texts to read. The factory uses this class for labels, input frames,
        // surfaces and other themed controls, with a different role for each.
        if (kind == QAccessible::Value) {
            return {};
        }
        return TControlAccessible::text(kind);
    }
};

// A field card reads as its caption and the value it shows: the value itself, "empty", or
// "hidden" for a masked secret (whatever its length).
class TFieldCardAccessible : public TControlAccessible {
public:
    explicit TFieldCardAccessible(TFieldCard* card) : TControlAccessible(card, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = Card()->accessibleName();
            // A name set by the owner is used as written; the caption is put into sentence case
            // because it is drawn in capitals.
            return name.isEmpty() ? SentenceCase(Card()->LabelText) : name;
        }
        case QAccessible::Description:
        // Description and Value give the same text, so a client that reads just one of them still
        // gets the content of the card.
        case QAccessible::Value:
            return ShownValue();
        default:
            return TControlAccessible::text(kind);
        }
    }

private:
    TFieldCard* Card() const { return static_cast<TFieldCard*>(widget()); }

    // Decides what may be read out, and the order of the checks matters: the code card first, then
    // emptiness, then masking, and the plain value last. A new kind of card that shows a secret
    // needs its case before the final return.
    QString ShownValue() const
    {
        // A one-time code card reads its current code, not the value stored in the card. Qt offers
        // the factory a widget's class name and then those of its base classes, so a card class
        // without a branch of its own can arrive here through the TFieldCard branch.
        if (const auto* otp = qobject_cast<const TOtpCard*>(Card())) {
            return otp->HasCode() ? FromUtf8(otp->CurrentCode()) : EmptyText;
        }
        const TSecretString& value = Card()->Value();
        if (value.empty()) {
            return EmptyText;
        }
        // Both flags count: a card that is not secret is read in full whatever Revealed says, and
        // a secret one is read once it is revealed.
        if (Card()->Secret && !Card()->Revealed) {
            return HiddenText;
        }
        return FromUtf8(value);
    }
};

// An old password is named by its date, so that several rows can be told apart while all of them
// are still masked. The password itself is given out just while the row is revealed.
class THistoryRowAccessible : public TControlAccessible {
public:
    explicit THistoryRowAccessible(THistoryRow* row) : TControlAccessible(row, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return QStringLiteral("Password of ") + Row()->Date();
        case QAccessible::Description:
        case QAccessible::Value:
            return Row()->Revealed() ? FromUtf8(Row()->Password()) : HiddenText;
        default:
            return TControlAccessible::text(kind);
        }
    }

private:
    THistoryRow* Row() const { return static_cast<THistoryRow*>(widget()); }
};

class THeaderAccessible : public TControlAccessible {
public:
    explicit THeaderAccessible(TEntryHeader* header) : TControlAccessible(header, QAccessible::Heading) {}

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return Header()->Title().isEmpty() ? QStringLiteral("Untitled") : Header()->Title();
        case QAccessible::Description: {
            QStringList parts;
            // Empty parts are left out before joining, so the separator stands only between two
            // real texts: a category "Web" without a subtitle reads as "Web", with no dot after
            // it.
            for (const QString& part : {Header()->Category(), Header()->Subtitle()}) {
                if (!part.isEmpty()) {
                    parts << part;
                }
            }
            return parts.join(QString::fromUtf8(" \u00b7 "));
        }
        default:
            return TControlAccessible::text(kind);
        }
    }

private:
    TEntryHeader* Header() const { return static_cast<TEntryHeader*>(widget()); }
};

class TToastAccessible : public TControlAccessible {
public:
    explicit TToastAccessible(TToastBar* strip) : TControlAccessible(strip, QAccessible::StatusBar) {}

    QString text(QAccessible::Text kind) const override
    {
        // The message is the strip's name. That is why NotifyAnnouncement reports a changed name
        // before it raises the alert.
        if (kind == QAccessible::Name || kind == QAccessible::Value) {
            return Strip()->Message();
        }
        return TControlAccessible::text(kind);
    }

private:
    TToastBar* Strip() const { return static_cast<TToastBar*>(widget()); }
};

// Serves display widgets whose name the factory supplies. A name or description set on the widget
// itself wins over the supplied one, and in that case the base class answers.
class TDisplayAccessible : public TControlAccessible {
public:
    TDisplayAccessible(QWidget* widget, QAccessible::Role role, QString name, QString description)
        : TControlAccessible(widget, role), name_(std::move(name)), description_(std::move(description))
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return name_;
        }
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            return Description();
        }
        return TControlAccessible::text(kind);
    }

private:
    // The brand's subtitle and the empty state's message are read from the widget at each request,
    // so a later change is heard. Other widgets give the description passed to the constructor.
    QString Description() const
    {
        if (const auto* brand = qobject_cast<const TBrand*>(widget())) {
            return brand->Subtitle();
        }
        if (const auto* empty = qobject_cast<const TEmptyState*>(widget())) {
            return empty->Message();
        }
        return description_;
    }

    QString name_;
    QString description_;
};

// The edit box of an input frame
// ------------------------------

// The box reads as its frame's name (the owner names the frame), else its hint text. While it
// masks a password it offers no text at all: no characters, no count, no selection, so that
// neither the password nor its length can be read; the password-text state says why. Revealed,
// it is an ordinary editable text.
class TFrameEditAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit TFrameEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    // The answer depends on the echo mode at the moment of asking, so the text interfaces appear
    // when the password is revealed and go when it is hidden again. A text method added to this
    // class must stay behind these checks, since the methods themselves do not test Masked.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && !Masked()) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface && !Masked()) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            QString name = Edit()->accessibleName();
            if (name.isEmpty()) {
                // The box's own name comes first, then the frame's, then the hint. With a frame
                // named "Password" and the hint "Required", the name is "Password" and the hint is
                // left for the description.
                name = Frame()->accessibleName();
            }
            return name.isEmpty() ? Edit()->placeholderText() : name;
        }
        case QAccessible::Description: {
            const QString hint = Edit()->placeholderText();
            // When the hint has already served as the name, repeating it as the description would
            // make a client read it twice.
            return hint == text(QAccessible::Name) ? QString() : hint;
        }
        case QAccessible::Value:
            // A masked value is reported as empty, with no word or dots in its place, because a
            // run of dots would give away the length.
            return Masked() ? QString() : Edit()->text();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    void setText(QAccessible::Text kind, const QString& text) override
    {
        // Writing does not depend on masking: a client can fill in a hidden password, though it
        // cannot read it back. A read-only box ignores the call.
        if (kind == QAccessible::Value && !Edit()->isReadOnly()) {
            Edit()->setText(text);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Edit()->isReadOnly();
        state.readOnly = Edit()->isReadOnly();
        state.passwordEdit = Frame()->CanReveal() && Masked();
        // Follows interface_cast: while the text is masked there is no text interface through
        // which a client could select anything.
        state.selectableText = !Masked();
        return state;
    }

    // Show or hide a password box's text, as the eye button does.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Boxes that have nothing to reveal do not offer the toggle, and doAction repeats the test
        // because a client may send an action that was not listed.
        if (Frame()->CanReveal()) {
            names.prepend(toggleAction());
        }
        return names;
    }

    QString localizedActionDescription(const QString& action) const override
    {
        if (action == toggleAction()) {
            // Names what the action will do next, not the present state: a revealed box offers
            // "Hide password".
            return Frame()->Revealed() ? QStringLiteral("Hide password") : QStringLiteral("Show password");
        }
        return QAccessibleWidget::localizedActionDescription(action);
    }

    void doAction(const QString& action) override
    {
        if (action == toggleAction() && Frame()->CanReveal()) {
            Frame()->SetRevealed(!Frame()->Revealed());
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // QAccessibleTextInterface, offered only while the text is shown
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit holds at most one selection, so index 0 is the one that can exist. For other
        // indexes, or with nothing selected, both offsets stay at the zeros written just before.
        if (selectionIndex == 0 && Edit()->hasSelectedText()) {
            *startOffset = Edit()->selectionStart();
            *endOffset = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int /*selectionIndex*/) override { Edit()->deselect(); }
    void setSelection(int /*selectionIndex*/, int startOffset, int endOffset) override
    {
        // Qt's accessibility calls use a start and an end, while QLineEdit takes a start and a
        // length: offsets 2 and 5 become start 2, length 3.
        Edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        // The end offset is exclusive: from "orchard", offsets 1 and 4 give mid(1, 3), which is
        // "rch".
        return Edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override
    {
        // Clients send screen coordinates, and cursorPositionAt expects a point inside the edit
        // box.
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    // An insertion is a replacement of an empty range, and deleteText is a replacement by an empty
    // text, so the read-only check in replaceText covers all three.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (Edit()->isReadOnly()) {
            return;
        }
        // The new text is built on a copy and set as a whole: in "abcd", replacing 1 to 3 with "X"
        // gives "aXd". QLineEdit::setText puts the cursor at the end and clears the undo history.
        QString value = Edit()->text();
        value.replace(startOffset, endOffset - startOffset, text);
        Edit()->setText(value);
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    // The cast is sound because the factory creates this interface just for a line edit whose
    // parent is a TInputFrame. Moving the box to another parent afterwards would break it.
    TInputFrame* Frame() const { return static_cast<TInputFrame*>(widget()->parentWidget()); }
    // Any echo mode but Normal counts as masked, including the ones that show nothing or show
    // characters just while typing.
    bool Masked() const { return Edit()->echoMode() != QLineEdit::Normal; }
};

// Lists: navigation, entries, pickers
// -----------------------------------

class TListAccessible;

// One row of a list control. Rows are numbered; a row interface stays valid while its number is
// within the list, and reads the row's texts and states when asked.
class TRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TRowAccessible(TListAccessible* list, int row) : list_(list), row_(row) {}

    bool isValid() const override;
    // A row has no QObject behind it, so Qt cannot find its interface through a widget. The list
    // registers it and keeps the id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // Rows offer actions and nothing else; a request for another interface gets null, which
    // clients take as not supported.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

    int Row() const { return row_; }

private:
    // Not owned. The list outlives its rows because its destructor deletes those still registered.
    TListAccessible* list_;
    int row_;
};

// A list control: its rows are its children. Subclasses say what each row shows.
class TListAccessible : public TControlAccessible {
public:
    TListAccessible(QWidget* widget, QString defaultName) : TControlAccessible(widget, QAccessible::List)
    {
        defaultName_ = std::move(defaultName);
    }

    // Rows hold a plain pointer to this list, so they have to go before it does. Starting at 0
    // avoids RowCount, which is pure virtual again by the time this destructor runs.
    ~TListAccessible() override { DropRowsFrom(0); }

    QWidget* Widget() const { return widget(); }

    QString text(QAccessible::Text kind) const override
    {
        const QString text = TControlAccessible::text(kind);
        // The default name applies when the widget has no accessible name, caption or tooltip.
        return kind == QAccessible::Name && text.isEmpty() ? defaultName_ : text;
    }

    int childCount() const override { return RowCount(); }

    // Creates a row's interface at the first request and hands out the same one afterwards, so
    // clients can compare and keep them. An index outside the list gives null, and therefore a row
    // number is never negative.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= RowCount()) {
            return nullptr;
        }
        const auto found = rows_.find(index);
        if (found != rows_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        // The method is const in Qt's interface, but a row must be able to select and open menus
        // through its list, hence the const_cast and the mutable map.
        auto* row = new TRowAccessible(const_cast<TListAccessible*>(this), index);
        // Registering passes ownership to Qt's accessibility cache. From here the id is the
        // handle, and the row must be removed through deleteAccessibleInterface and not with
        // delete.
        rows_[index] = QAccessible::registerAccessibleInterface(row);
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Looks through the rows already handed out by child, which are the ones a client can
        // hold. An interface from elsewhere gives -1.
        for (const auto& [index, id] : rows_) {
            if (QAccessible::accessibleInterface(id) == child) {
                return index;
            }
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < RowCount(); ++i) {
            // RowRect is in the widget's coordinates, so the screen point is converted once before
            // the loop. A point between rows or below the last one finds nothing.
            if (RowRect(i).contains(local)) {
                return child(i);
            }
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const int current = CurrentRow();
        // The keyboard focus belongs to the list widget; the current row stands in for it while
        // the widget has the focus. With no current row the answer is null.
        return widget()->hasFocus() && current >= 0 ? child(current) : nullptr;
    }

    // Forgets the interfaces of rows that no longer exist.
    void DropRowsFrom(int first)
    {
        // The map is sorted by row number, so lower_bound finds the first row to drop: with rows
        // 0, 2 and 5 registered, first = 3 removes just row 5. The interface is deleted before its
        // entry is erased, since the id is read from that entry.
        for (auto it = rows_.lower_bound(first); it != rows_.end();) {
            QAccessible::deleteAccessibleInterface(it->second);
            it = rows_.erase(it);
        }
    }

    // What the rows show
    virtual int RowCount() const = 0;
    // The methods taking a row expect a number from 0 to RowCount() - 1. Rows check isValid before
    // they call them, so the subclasses index without a check of their own.
    virtual QString RowName(int row) const = 0;
    virtual QString RowDescription(int /*row*/) const { return {}; }
    virtual QRect RowRect(int row) const = 0;  // in the widget
    virtual int CurrentRow() const = 0;
    virtual bool RowSelectable(int /*row*/) const { return true; }
    virtual void SelectRow(int row) = 0;
    virtual bool RowHasMenu(int /*row*/) const { return false; }
    virtual void OpenRowMenu(int /*row*/) {}

private:
    QString defaultName_;
    mutable std::map<int, QAccessible::Id> rows_;
};

bool TRowAccessible::isValid() const
{
    // The list is tested first: if its widget is gone, RowCount would have nothing to read from. A
    // client may still hold a row after the list has shrunk, and such a row reports itself
    // invalid.
    return list_->isValid() && row_ < list_->RowCount();
}

QWindow* TRowAccessible::window() const
{
    return list_->window();
}

QAccessibleInterface* TRowAccessible::parent() const
{
    return list_;
}

QString TRowAccessible::text(QAccessible::Text kind) const
{
    if (!isValid()) {
        return {};
    }
    switch (kind) {
    case QAccessible::Name:
        return list_->RowName(row_);
    case QAccessible::Description:
        return list_->RowDescription(row_);
    default:
        return {};
    }
}

QRect TRowAccessible::rect() const
{
    if (!isValid()) {
        return {};
    }
    const QRect local = list_->RowRect(row_);
    // Just the corner is mapped to the screen; the size is the same in both coordinate systems.
    return QRect(list_->Widget()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TRowAccessible::role() const
{
    // Rows that cannot be selected are the headings between groups. An invalid row falls through
    // to the ordinary role, without asking the list about a row it no longer has.
    return isValid() && !list_->RowSelectable(row_) ? QAccessible::Heading : QAccessible::ListItem;
}

QAccessible::State TRowAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QWidget* widget = list_->Widget();
    if (!widget->isVisible()) {
        state.invisible = true;
    }
    // A row that is partly in view still counts as on screen; the flag is set when no part of it
    // overlaps the widget.
    if (!list_->RowRect(row_).intersects(widget->rect())) {
        state.offscreen = true;
    }
    if (list_->RowSelectable(row_)) {
        state.selectable = true;
        state.focusable = true;
        state.selected = list_->CurrentRow() == row_;
        // A selected row is focused just while the list has the keyboard focus, which agrees with
        // focusChild.
        state.focused = state.selected && widget->hasFocus();
        state.hasPopup = list_->RowHasMenu(row_);
    }
    return state;
}

QStringList TRowAccessible::actionNames() const
{
    QStringList names;
    if (isValid() && list_->RowSelectable(row_)) {
        names << pressAction();
        if (list_->RowHasMenu(row_)) {
            names << showMenuAction();
        }
    }
    return names;
}

void TRowAccessible::doAction(const QString& action)
{
    // The checks in actionNames are repeated, because the list may have changed between a client
    // reading the actions and sending one.
    if (!isValid() || !list_->RowSelectable(row_)) {
        return;
    }
    if (action == pressAction()) {
        list_->SelectRow(row_);
    } else if (action == showMenuAction() && list_->RowHasMenu(row_)) {
        // The row is made current before its menu opens, so the selection and the menu refer to
        // the same item.
        list_->SelectRow(row_);
        list_->OpenRowMenu(row_);
    }
}

class TNavListAccessible : public TListAccessible {
public:
    explicit TNavListAccessible(TNavList* list) : TListAccessible(list, QStringLiteral("Categories")) {}

    int RowCount() const override { return int(List()->Items().size()); }
    QString RowName(int row) const override { return Item(row).Caption; }
    QString RowDescription(int row) const override
    {
        // A negative count marks an item that has no count to show and gives no text, while 0 is a
        // real count and reads "0 entries".
        return Item(row).IsHeader || Item(row).Count < 0 ? QString() : EntriesText(Item(row).Count);
    }
    QRect RowRect(int row) const override
    {
        return QRect(0, List()->RowTop(row), List()->width(), List()->RowHeight(row));
    }
    int CurrentRow() const override { return List()->ItemIndex(); }
    bool RowSelectable(int row) const override { return !Item(row).IsHeader; }
    void SelectRow(int row) override { List()->SetItemIndex(row); }
    bool RowHasMenu(int row) const override { return Item(row).HasMenu; }
    void OpenRowMenu(int row) override
    {
        if (List()->OnItemMenu) {
            // The handler is copied before the call, so that code run by the menu can change
            // OnItemMenu without touching the one being executed.
            const TItemMenuEvent handler = List()->OnItemMenu;
            // The menu opens at the row's lower edge, under the spot given by MoreX: a row with
            // top 40 and height 36 puts it at y = 76 in the list, converted to the screen.
            handler(Item(row).Key,
                    List()->mapToGlobal(QPoint(List()->MoreX(), List()->RowTop(row) + List()->RowHeight(row))));
        }
    }

private:
    TNavList* List() const { return static_cast<TNavList*>(widget()); }
    const TNavItem& Item(int row) const { return List()->Items()[std::size_t(row)]; }
};

class TEntryListAccessible : public TListAccessible {
public:
    explicit TEntryListAccessible(TEntryList* list) : TListAccessible(list, QStringLiteral("Entries")) {}

    QString text(QAccessible::Text kind) const override
    {
        // An empty list says why it is empty, as it does on screen.
        if (kind == QAccessible::Description && List()->Count() == 0) {
            return List()->EmptyTitle() + ". " + List()->EmptyHint();
        }
        return TListAccessible::text(kind);
    }

    int RowCount() const override { return List()->Count(); }
    QString RowName(int row) const override
    {
        const TVaultEntry& entry = *List()->Entries()[std::size_t(row)];
        return entry.Title.empty() ? QStringLiteral("Untitled") : FromUtf8(entry.Title);
    }
    // The row's detail line (username, else address, else category) or its labels; never the
    // password.
    QString RowDescription(int row) const override
    {
        const auto& labels = List()->Labels();
        // The labels may cover fewer rows than there are entries, so the size is checked before
        // indexing. A row without labels goes on to the detail line.
        if (std::size_t(row) < labels.size() && !labels[std::size_t(row)].empty()) {
            QStringList texts;
            for (const TEntryLabel& label : labels[std::size_t(row)]) {
                texts << label.Text;
            }
            return texts.join(QStringLiteral(", "));
        }
        const TVaultEntry& entry = *List()->Entries()[std::size_t(row)];
        // The first detail that is not empty wins: an entry with no username but with an address
        // reads the address, and its category is not mentioned.
        for (const TSecretString* detail : {&entry.Username, &entry.Url, &entry.Category}) {
            if (!detail->empty()) {
                return FromUtf8(*detail);
            }
        }
        return {};
    }
    QRect RowRect(int row) const override
    {
        return QRect(0, List()->RowTop(row), List()->width(), TEntryList::RowHeight());
    }
    int CurrentRow() const override { return List()->ItemIndex(); }
    void SelectRow(int row) override { List()->SetItemIndex(row); }

private:
    TEntryList* List() const { return static_cast<TEntryList*>(widget()); }
};

class TPickerAccessible : public TListAccessible {
public:
    TPickerAccessible(TGridPicker* picker, QString name) : TListAccessible(picker, std::move(name)) {}

    int RowCount() const override { return Picker()->CellCount(); }
    QString RowName(int row) const override
    {
        // Both pickers share this class, and the type of the widget decides where the cell names
        // come from. Swatch cells past the end of SwatchNames get no name.
        if (qobject_cast<const TSwatchPicker*>(Picker()) != nullptr) {
            return row >= 0 && row < int(SwatchNames.size()) ? QString::fromLatin1(SwatchNames[std::size_t(row)])
                                                             : QString();
        }
        return IconCellName(row);
    }
    QRect RowRect(int row) const override { return Picker()->CellRect(row); }
    int CurrentRow() const override { return Picker()->Selected(); }
    void SelectRow(int row) override { Picker()->SetSelected(row); }

private:
    TGridPicker* Picker() const { return static_cast<TGridPicker*>(widget()); }
};

// The factory
// -----------

QAccessibleInterface* ControlFactory(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Null tells Qt that this factory has no interface for the object, and Qt goes on with its
    // other choices. This also holds for the class names that match none of the branches below.
    if (widget == nullptr) {
        return nullptr;
    }
    if (className == QLatin1String("QLineEdit")) {
        // Line edits outside an input frame keep Qt's standard interface. TFrameEditAccessible
        // uses the parent as a TInputFrame without checking, so this test is its precondition.
        if (qobject_cast<TInputFrame*>(widget->parentWidget()) != nullptr) {
            return new TFrameEditAccessible(static_cast<QLineEdit*>(widget));
        }
        return nullptr;
    }
    if (className == QLatin1String("TModernButton")) {
        return new TButtonAccessible(static_cast<TModernButton*>(widget));
    }
    if (className == QLatin1String("TToggleSwitch")) {
        return new TSwitchAccessible(static_cast<TToggleSwitch*>(widget));
    }
    if (className == QLatin1String("TSlider")) {
        return new TSliderAccessible(static_cast<TSlider*>(widget));
    }
    if (className == QLatin1String("TStrengthBar")) {
        return new TStrengthAccessible(static_cast<TStrengthBar*>(widget));
    }
    if (className == QLatin1String("TNavList")) {
        return new TNavListAccessible(static_cast<TNavList*>(widget));
    }
    if (className == QLatin1String("TEntryList")) {
        return new TEntryListAccessible(static_cast<TEntryList*>(widget));
    }
    if (className == QLatin1String("TIconPicker")) {
        // Both picker branches cast to the shared TGridPicker base, since the interface uses just
        // the grid's methods and finds out the kind of picker itself.
        return new TPickerAccessible(static_cast<TGridPicker*>(widget), QStringLiteral("Icon"));
    }
    if (className == QLatin1String("TSwatchPicker")) {
        return new TPickerAccessible(static_cast<TGridPicker*>(widget), QStringLiteral("Color"));
    }
    if (className == QLatin1String("TFieldCard")) {
        return new TFieldCardAccessible(static_cast<TFieldCard*>(widget));
    }
    if (className == QLatin1String("THistoryCard")) {
        return new THistoryAccessible(static_cast<THistoryCard*>(widget));
    }
    if (className == QLatin1String("THistoryRow")) {
        return new THistoryRowAccessible(static_cast<THistoryRow*>(widget));
    }
    if (className == QLatin1String("TEntryHeader")) {
        return new THeaderAccessible(static_cast<TEntryHeader*>(widget));
    }
    if (className == QLatin1String("TToastBar")) {
        return new TToastAccessible(static_cast<TToastBar*>(widget));
    }
    if (className == QLatin1String("TTextLabel")) {
        return new TLabelAccessible(widget, QAccessible::StaticText);
    }
    if (className == QLatin1String("TInputFrame")) {
        return new TLabelAccessible(widget, QAccessible::Grouping);
    }
    if (className == QLatin1String("TBrand")) {
        return new TDisplayAccessible(widget, QAccessible::StaticText, QStringLiteral("Keyhollow"), QString());
    }
    if (className == QLatin1String("TLogoView")) {
        return new TDisplayAccessible(widget, QAccessible::Graphic, QStringLiteral("Keyhollow logo"), QString());
    }
    if (className == QLatin1String("TEmptyState")) {
        const auto* empty = static_cast<TEmptyState*>(widget);
        return new TDisplayAccessible(widget, QAccessible::StaticText, empty->Title(), QString());
    }
    if (className == QLatin1String("TSurface")) {
        return new TLabelAccessible(widget, QAccessible::Pane);
    }
    // Qt tries the most derived class name first, so a control with a branch of its own is served
    // before its base class name gets here. A new control that needs values or actions has to get
    // its own branch; otherwise it reads as plain text.
    if (className == QLatin1String("TThemedControl")) {
        // Any other owner-drawn control: text when it shows a caption or was given a name.
        return new TLabelAccessible(widget, AccessibleNameOf(*widget).isEmpty() ? QAccessible::Client
                                                                                : QAccessible::StaticText);
    }
    return nullptr;
}

// Sends an event about the widget, or about one of its rows when child >= 0.
void Send(QWidget& widget, QAccessible::Event type, int child = -1)
{
    // The event can live on the stack because updateAccessibility is done with it on return. The
    // child number is a row index, the same that TListAccessible::child takes.
    QAccessibleEvent event(&widget, type);
    if (child >= 0) {
        event.setChild(child);
    }
    QAccessible::updateAccessibility(&event);
}

}  // namespace

// The one rule for names: the accessible name, then the caption of a themed control, then the
// tooltip, which may be empty. The factory asks it too, to decide whether an unknown control
// counts as text.
QString AccessibleNameOf(const QWidget& widget)
{
    if (!widget.accessibleName().isEmpty()) {
        return widget.accessibleName();
    }
    if (const auto* control = qobject_cast<const TThemedControl*>(&widget); control != nullptr) {
        if (!control->Caption().isEmpty()) {
            return control->Caption();
        }
    }
    return widget.toolTip();
}

void InstallAccessibility()
{
    // A static local is initialised once, so calling this again does not register the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(ControlFactory);
        return true;
    }();
    (void)installed;
}

void NotifyCurrentItem(QWidget& list, int index)
{
    // With no assistive client listening, events would be wasted work. The other Notify functions
    // start with the same test.
    if (!QAccessible::isActive()) {
        return;
    }
    // With nothing selected the event is about the list as a whole, and no focus event follows
    // because there is no row to move to.
    if (index < 0) {
        Send(list, QAccessible::Selection);
        return;
    }
    Send(list, QAccessible::Selection, index);
    if (list.hasFocus()) {
        // Queued, so that it follows the focus event Qt sends for the list itself when the list has
        // just taken the focus: the screen reader then stays on the row.
        QTimer::singleShot(0, &list, [target = QPointer<QWidget>(&list), index] {
            // By the time the timer fires, the focus may have moved on or the client may have
            // gone, so all conditions are tested again. The index is the one from the time of the
            // call.
            if (target != nullptr && target->hasFocus() && QAccessible::isActive()) {
                Send(*target, QAccessible::Focus, index);
            }
        });
    }
}

void NotifyRowsChanged(QWidget& list)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // Call this after the list holds its new rows, because RowCount is read here. When a list
    // shrinks from 10 rows to 4, the interfaces of rows 4 to 9 go; those of 0 to 3 stay and read
    // the new content. Widgets whose interface is not a list skip this step.
    if (auto* rows = dynamic_cast<TListAccessible*>(QAccessible::queryAccessibleInterface(&list))) {
        rows->DropRowsFrom(rows->RowCount());
    }
    Send(list, QAccessible::ObjectReorder);
}

void NotifyChecked(QWidget& control)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State changed;
    // The state in this event names the flags that changed, not their new values, so checked is
    // set for switching off as well. Clients then ask state() for the present value, which means
    // the control must be updated before this call.
    changed.checked = true;
    QAccessibleStateChangeEvent event(&control, changed);
    QAccessible::updateAccessibility(&event);
}

void NotifyValue(QWidget& control, int value)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // The value travels in the event itself, so the caller passes the new one; nothing is read
    // from the control here.
    QAccessibleValueChangeEvent event(&control, value);
    QAccessible::updateAccessibility(&event);
}

void NotifyNameChanged(QWidget& control)
{
    if (QAccessible::isActive()) {
        Send(control, QAccessible::NameChanged);
    }
}

void NotifyAnnouncement(QWidget& strip)
{
    if (!QAccessible::isActive()) {
        return;
    }
    // The name goes first, so that a client that keeps names has the new message when the alert
    // arrives. The strip must already hold the message, since its interface reads it from there.
    Send(strip, QAccessible::NameChanged);
    Send(strip, QAccessible::Alert);
}
