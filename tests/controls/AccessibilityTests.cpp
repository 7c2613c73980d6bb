// The owner-drawn controls as assistive technology sees them: roles, names, states and actions, a
// masked secret that gives nothing away, and the navigation list worked from the keyboard. (The
// events that announce changes need a screen reader's bridge, which the offscreen platform does
// not have; the AT-SPI test of the main window listens to them.)
#include "ControlsTestSupport.h"

#include "controls/Accessibility.h"
#include "controls/NavList.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <vector>

namespace {

// Qt creates the interface on first request and keeps it in its own cache, so callers neither
// delete it nor hold it beyond the life of the object. The result is null when Qt has no interface
// for the object.
QAccessibleInterface* Accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

}  // namespace

class AccessibilityTest : public ControlsTest {};

TEST_F(AccessibilityTest, EachControlHasItsRoleNameAndState)
{
    auto* primary = new TModernButton(&Form());
    primary->SetKind(bkPrimary);
    primary->SetCaption("Unlock");
    auto* iconOnly = new TModernButton(&Form());
    iconOnly->SetGlyph(glCopy);
    // A button that has only a glyph has no caption to announce, so its name is expected to come
    // from the tooltip.
    iconOnly->setToolTip("Copy password");
    auto* segment = new TModernButton(&Form());
    segment->SetKind(bkSegment);
    segment->SetCaption("Merge");
    segment->SetChecked(true);
    auto* toggle = new TToggleSwitch(&Form());
    toggle->SetCaption("Symbols");
    toggle->SetChecked(true);
    auto* slider = new TSlider(&Form());
    slider->setAccessibleName("Password length");
    // The range is set before the position, so that 20 already lies within 8 to 64.
    slider->Min = 8;
    slider->Max = 64;
    slider->SetPosition(20);
    auto* strength = new TStrengthBar(&Form());
    strength->SetScore(3);
    auto* label = new TTextLabel(&Form());
    label->SetCaption("Welcome back");
    auto* search = new TInputFrame(&Form(), glSearch, false, false);
    search->Edit()->setPlaceholderText("Search vault");
    auto* toast = new TToastBar(&Form());
    toast->SetStatus("Changes saved", tkSuccess, -1);

    // One row for each control: what a screen reader should be told about it. An empty Value means
    // the control reports none.
    struct TCase {
        const char* Control;
        QObject* Object;
        QAccessible::Role Role;
        QString Name;
        QString Value;
        bool Focusable;
        bool Checked;
    };
    const std::vector<TCase> cases = {
        {"primary button", primary, QAccessible::Button, "Unlock", "", true, false},
        {"icon-only button", iconOnly, QAccessible::Button, "Copy password", "", true, false},
        {"chosen segment", segment, QAccessible::Button, "Merge", "", true, true},
        {"switch", toggle, QAccessible::CheckBox, "Symbols", "", true, true},
        {"slider", slider, QAccessible::Slider, "Password length", "20", true, false},
        {"strength bar", strength, QAccessible::ProgressBar, "Password strength", "Strong", false, false},
        {"label", label, QAccessible::StaticText, "Welcome back", "", false, false},
        {"search box", search->Edit(), QAccessible::EditableText, "Search vault", "", true, false},
        {"status strip", toast, QAccessible::StatusBar, "Changes saved", "Changes saved", false, false},
    };
    for (const TCase& c : cases) {
        // Names the control in every failure message of this round, since the checks below are the
        // same lines for all rows.
        SCOPED_TRACE(c.Control);
        QAccessibleInterface* iface = Accessible(c.Object);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.Role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.Name);
        EXPECT_EQ(iface->text(QAccessible::Value), c.Value);
        // The state flags are one-bit integer fields; the conversion makes both sides bool, so a
        // failure prints true or false.
        EXPECT_EQ(bool(iface->state().focusable), c.Focusable);
        EXPECT_EQ(bool(iface->state().checked), c.Checked);
    }
    EXPECT_EQ(Accessible(slider)->valueInterface()->minimumValue().toInt(), 8);
    // The bar speaks its score as a word, "Strong", but its value interface still gives the number
    // 3.
    EXPECT_EQ(Accessible(strength)->valueInterface()->currentValue().toInt(), 3);
}

TEST_F(AccessibilityTest, AMaskedPasswordGivesAwayNeitherItsTextNorItsLength)
{
    auto* frame = new TInputFrame(&Form(), glKey, true, false);
    frame->Edit()->setPlaceholderText("Master password");
    // Fetched once and used for the whole test, so the same interface has to follow the box as it
    // changes between masked and shown.
    QAccessibleInterface* box = Accessible(frame->Edit());
    // A text of 1 character and one of 28 must look the same from outside: same name, same state,
    // empty value.
    for (const char* typed : {"a", "correct horse battery staple"}) {
        SCOPED_TRACE(std::string(typed).size());
        frame->SetText(typed);
        EXPECT_EQ(box->text(QAccessible::Name), "Master password");
        EXPECT_TRUE(box->state().passwordEdit);
        EXPECT_TRUE(box->text(QAccessible::Value).isEmpty());
        // A text interface would offer characterCount and so tell the length, which is why a
        // masked box must offer none at all.
        EXPECT_EQ(box->textInterface(), nullptr);
        EXPECT_EQ(box->editableTextInterface(), nullptr);
    }

    // Alt+F8 shows and hides it from the keyboard, as the eye button does with the mouse.
    QTest::keyClick(frame->Edit(), Qt::Key_F8, Qt::AltModifier);
    EXPECT_TRUE(frame->Revealed());
    // The second press masks the box again, and the toggle action below relies on starting from
    // there.
    QTest::keyClick(frame->Edit(), Qt::Key_F8, Qt::AltModifier);
    EXPECT_FALSE(frame->Revealed());

    // Shown in clear (the eye button, or the box's own toggle action), it is an ordinary text.
    ASSERT_TRUE(box->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The description names what the action would do next, so a masked box says "Show password".
    EXPECT_EQ(box->actionInterface()->localizedActionDescription(QAccessibleActionInterface::toggleAction()),
              "Show password");
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(frame->Revealed());
    EXPECT_FALSE(box->state().passwordEdit);
    ASSERT_NE(box->textInterface(), nullptr);
    // The loop above left its second text in the box: 7 + 5 + 7 + 6 letters and 3 spaces make 28.
    EXPECT_EQ(box->textInterface()->characterCount(), 28);
    EXPECT_TRUE(box->text(QAccessible::Value) == "correct horse battery staple");

    // A card shows a masked secret as "hidden" whatever it holds, an empty one as "empty".
    auto* card = new TFieldCard(&Form());
    card->LabelText = "PASSWORD";
    card->Secret = true;
    QAccessibleInterface* cardFace = Accessible(card);
    // The label is set in capitals for drawing, but the announced name is "Password".
    EXPECT_EQ(cardFace->text(QAccessible::Name), "Password");
    EXPECT_EQ(cardFace->text(QAccessible::Value), "empty");
    for (const char* secret : {"x", "a much longer secret than twelve bullets"}) {
        card->SetValue(secret);
        // Value and description are both checked, because either could give away the text or hint
        // at its length.
        EXPECT_EQ(cardFace->text(QAccessible::Value), "hidden");
        EXPECT_EQ(cardFace->text(QAccessible::Description), "hidden");
    }
}

TEST_F(AccessibilityTest, ActionsWorkTheControls)
{
    auto* toggle = new TToggleSwitch(&Form());
    toggle->SetCaption("Symbols");
    auto* slider = new TSlider(&Form());
    slider->Min = 8;
    slider->Max = 64;
    // One below Max, so the first increase reaches 64 and the second has nowhere to go.
    slider->SetPosition(63);
    auto* button = new TModernButton(&Form());
    int clicks = 0;
    // The handler writes to a local of this test, while the button lives until TearDown frees the
    // form.
    button->OnClick = [&clicks] { ++clicks; };

    Accessible(toggle)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle->Checked());
    EXPECT_TRUE(Accessible(toggle)->state().checked);

    QAccessibleActionInterface* steps = Accessible(slider)->actionInterface();
    steps->doAction(QAccessibleActionInterface::increaseAction());
    steps->doAction(QAccessibleActionInterface::increaseAction());  // stays at Max
    EXPECT_EQ(slider->Position(), 64);
    EXPECT_EQ(Accessible(slider)->valueInterface()->currentValue().toInt(), 64);
    // A value set from outside has to move the slider itself, not only the number it reports.
    Accessible(slider)->valueInterface()->setCurrentValue(30);
    EXPECT_EQ(slider->Position(), 30);

    Accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    button->setEnabled(false);
    // A disabled button must ignore the press action as it ignores a click, so the count stays at
    // 1.
    Accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(Accessible(button)->state().disabled);
}

TEST_F(AccessibilityTest, TheNavigationListIsWorkedFromTheKeyboard)
{
    auto* nav = new TNavList(&Form());
    nav->resize(240, 300);
    nav->AddItem("All items", "", glGrid, 3, false);
    // The header takes an index of its own: All items is 0, the header 1, Home 2 and Work 3. The
    // numbers in the steps below count it too.
    nav->AddHeader("Categories");
    nav->AddItem("Home", "Home", glTag, 1, true);
    nav->AddItem("Work", "Work", glTag, 2, true);
    QString menuKey;
    QPoint menuAt;
    nav->OnItemMenu = [&](const QString& key, QPoint at) {
        menuKey = key;
        menuAt = at;
    };
    // The form must be shown and active first, because a widget in an inactive window does not get
    // the keyboard focus.
    ShowForm();
    nav->setFocus(Qt::TabFocusReason);
    // Stops the test here if the focus did not arrive; otherwise each key step below would fail
    // for the same reason.
    ASSERT_TRUE(nav->hasFocus());

    struct TStep {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        int Selected;
    };
    // Every step starts from the row the one before it left selected, so inserting or reordering
    // steps changes the expected rows after it. The last End leaves Work, row 3, selected for the
    // checks that follow.
    const std::vector<TStep> steps = {
        {Qt::Key_Down, Qt::NoModifier, 0},  // nothing selected: the first row
        {Qt::Key_Down, Qt::NoModifier, 2},  // over the header
        {Qt::Key_End, Qt::NoModifier, 3},   //
        {Qt::Key_Down, Qt::NoModifier, 3},  // stays at the end
        {Qt::Key_Up, Qt::NoModifier, 2},    //
        {Qt::Key_Up, Qt::NoModifier, 0},    // over the header again
        {Qt::Key_Up, Qt::NoModifier, 0},    // stays at the top
        {Qt::Key_End, Qt::NoModifier, 3},   //
    };
    for (const TStep& step : steps) {
        QTest::keyClick(nav, Qt::Key(step.Key), step.Modifiers);
        EXPECT_EQ(nav->ItemIndex(), step.Selected);
    }
    // Children are numbered like the rows, header included, so the selected Work is child 3.
    EXPECT_TRUE(Accessible(nav)->child(3)->state().focused);

    // The menu key and Shift+F10 open the selected row's menu under its "more" button.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
        // Cleared in each round, so a key that opens no menu cannot pass on the value left by the
        // one before.
        menuKey.clear();
        QTest::keyClick(nav, key, modifiers);
        EXPECT_EQ(menuKey, "Work");
        // The menu opens at the lower edge of row 3, at the left of its "more" button, in screen
        // coordinates.
        EXPECT_EQ(menuAt, nav->mapToGlobal(QPoint(nav->MoreX(), nav->RowTop(3) + nav->RowHeight(3))));
    }
    // "All items" offers no menu.
    QTest::keyClick(nav, Qt::Key_Home);
    menuKey.clear();
    QTest::keyClick(nav, Qt::Key_Menu);
    EXPECT_TRUE(menuKey.isEmpty());

    // The focused list rings its selected row.
    EXPECT_PIXEL(*nav, 10, nav->RowTop(0) + nav->RowHeight(0) / 2, Palette.Accent);
    nav->clearFocus();
    // Without the focus the same pixel shows the soft fill of the selected row, so the ring
    // belongs to the focus and not to the selection.
    EXPECT_PIXEL(*nav, 10, nav->RowTop(0) + nav->RowHeight(0) / 2, Palette.AccentSoft);
}
