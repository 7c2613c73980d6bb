// The windows and dialogs as assistive technology and a keyboard user meet them: every control
// that Tab reaches has a role and a name, the named controls have the right roles and states, Tab
// goes round each window in a sensible order, and the whole round of work (create a vault, add an
// entry, copy its password, rename its category, lock) is done without a single mouse event.
#include "MainWindowHarness.h"

#include "controls/Accessibility.h"
#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "controls/NavList.h"
#include "controls/ToastBar.h"
#include "lockscreen/LockScreen.h"
#include "platform/FileChoice.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// A control as assistive technology sees it.
struct TSeen {
    QString Path;  // the names from the window down, for failure messages
    // Role, name and state are copied, so the list stays usable after the window and its
    // interfaces are gone.
    QAccessible::Role Role = QAccessible::NoRole;
    QString Name;
    QAccessible::State State;
};

// Every control of the window that the keyboard can reach (focusable and shown), found the way a
// screen reader finds them: from the window's interface down through the children.
void CollectReachable(QAccessibleInterface* iface, const QString& path, std::vector<TSeen>& out)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        // An interface may report a child that it cannot deliver, so the count alone is not relied
        // on.
        if (child == nullptr) {
            continue;
        }
        const QAccessible::State state = child->state();
        // The rows of a list are not widgets. For them the pointer is null and only the reported
        // state decides whether they show.
        const auto* widget = qobject_cast<const QWidget*>(child->object());
        // Leaves out the whole branch, since the children of something hidden cannot be reached
        // either.
        if (state.invisible || (widget != nullptr && !widget->isVisible())) {
            continue;
        }
        const QString name = child->text(QAccessible::Name);
        // A control without a name appears as its role number in brackets, so that it can still be
        // found in a failure message.
        const QString childPath = path + " > " + (name.isEmpty() ? QString("(%1)").arg(child->role()) : name);
        // Only the record depends on these states. The search goes on below either way, because
        // containers that take no focus hold the controls that do.
        if (state.focusable && !state.disabled) {
            out.push_back({childPath, child->role(), name, state});
        }
        CollectReachable(child, childPath, out);
    }
}

std::vector<TSeen> Reachable(QWidget& window)
{
    // The window itself is only the starting point and is not in the list.
    std::vector<TSeen> seen;
    CollectReachable(QAccessible::queryAccessibleInterface(&window), window.windowTitle(), seen);
    return seen;
}

// The faults of a window: reachable controls without a role of their own or without a name.
QStringList Faults(QWidget& window)
{
    QStringList faults;
    const std::vector<TSeen> seen = Reachable(window);
    // Without this a window whose accessible tree is broken or empty would pass as one without
    // faults.
    if (seen.empty()) {
        faults << window.windowTitle() + ": nothing reachable";
    }
    for (const TSeen& control : seen) {
        switch (control.Role) {
        // These four roles say nothing about what a control does; Client is what Qt reports for a
        // plain QWidget. The role and the name are checked separately, so one control can add two
        // faults.
        case QAccessible::NoRole:
        case QAccessible::Client:
        case QAccessible::Pane:
        case QAccessible::Grouping:
            faults << control.Path + ": no role of its own";
            break;
        default:
            break;
        }
        // A name made of spaces counts as no name.
        if (control.Name.trimmed().isEmpty()) {
            faults << control.Path + ": no name";
        }
    }
    return faults;
}

QAccessibleInterface* Accessible(QObject* object)
{
    // The interface belongs to Qt's own cache, so callers must not delete it.
    return QAccessible::queryAccessibleInterface(object);
}

QString NameOf(QObject* object)
{
    QAccessibleInterface* iface = Accessible(object);
    return iface == nullptr ? QString() : iface->text(QAccessible::Name);
}

// The key goes to the control with the keyboard focus, as typing does.
void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    // A failure ends only this helper, not the test that called it. The same holds for Type and
    // WaitActive.
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void Type(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, text);
}

QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    // Empty when nothing has the focus and also when the focused control has no name.
    return focus == nullptr ? QString() : NameOf(focus);
}

// A dialog's keys go to it once it is the active window.
void WaitActive(QWidget& window)
{
    // Activation is up to the window system and arrives later, so it is requested and then waited
    // for. Until then QApplication::focusWidget() may be null or belong to another window.
    window.activateWindow();
    if (QWindow* handle = window.windowHandle()) {
        handle->requestActivate();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
}

// Presses Tab until the control with this accessible name has the focus; false when a whole
// round of the window does not reach it.
bool TabTo(const QString& name)
{
    // The limit is well above the longest round checked here, the 14 stops of the vault view. The
    // name is tested before the key is pressed, so a control that already has the focus costs no
    // Tab.
    for (int i = 0; i < 60; ++i) {
        if (FocusName() == name) {
            return true;
        }
        Key(Qt::Key_Tab);
    }
    // The last Tab of the loop has not been looked at yet.
    return FocusName() == name;
}

// The names Tab visits in one round of a window, from the control that has the focus.
QStringList TabRound()
{
    QStringList names;
    // The end of the round is recognised by the widget and not by its name, so two controls with
    // the same name do not end it early.
    QWidget* first = QApplication::focusWidget();
    // Ends the search when the focus never comes back to its start, for example when it is caught
    // in a smaller circle. A completed round leaves the focus where it began.
    for (int i = 0; i < 60; ++i) {
        names << FocusName();
        Key(Qt::Key_Tab);
        if (QApplication::focusWidget() == first) {
            break;
        }
    }
    return names;
}

// The controls of a window that Tab reaches now.
std::vector<QWidget*> TabStops(QWidget& window)
{
    std::vector<QWidget*> stops;
    // The children come in the order of the widget tree, not in the order of Tab, so this list
    // says which controls are stops but not their sequence.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) != 0) {
            stops.push_back(widget);
        }
    }
    return stops;
}

// Whether a control shows that it has the keyboard focus: the window's picture around it (a few
// pixels wider, where rings are drawn; around the whole frame for an edit box in an input frame)
// differs with and without the focus.
bool ShowsFocus(QWidget& control)
{
    QWidget* shown = qobject_cast<TInputFrame*>(control.parentWidget()) != nullptr ? control.parentWidget() : &control;
    QWidget* window = control.window();
    // The picture is taken from the window, so the area is mapped into its coordinates, widened by
    // 4 on each side and cut at the window's edges.
    const QRect area =
        QRect(shown->mapTo(window, QPoint(0, 0)), shown->size()).adjusted(-4, -4, 4, 4).intersected(window->rect());
    // The reason matters: a control can tell from it that the focus came from the keyboard and
    // show a ring just for that.
    control.setFocus(Qt::TabFocusReason);
    const QImage focused = window->grab(area).toImage();
    // The control is left without the focus, so a test must not expect the earlier focus after
    // this check.
    control.clearFocus();
    const QImage plain = window->grab(area).toImage();
    // Any differing pixel is enough, whether it comes from a ring, another colour or the text
    // cursor of an edit box.
    return focused != plain;
}

QStringList WithoutFocusIndicator(QWidget& window)
{
    QStringList missing;
    for (QWidget* control : TabStops(window)) {
        if (!ShowsFocus(*control)) {
            // A control without a name adds an empty string, which still makes the list differ
            // from the empty one that the tests expect.
            missing << NameOf(control);
        }
    }
    return missing;
}

// Counts the mouse events the application sees.
class TMouseCounter : public QObject {
public:
    // A filter on the application object sees the events of its widgets and windows before they
    // do.
    TMouseCounter() { qApp->installEventFilter(this); }
    ~TMouseCounter() override { qApp->removeEventFilter(this); }
    // One click can be counted several times, as Qt delivers it to the window and then to widgets,
    // so only zero or not zero has a meaning.
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        // Context menu events count as well, so the Menu key has to open the category menu without
        // one for the keyboard test to pass.
        case QEvent::ContextMenu:
            ++Count;
            break;
        default:
            break;
        }
        // The events are only counted and go on to their targets.
        return QObject::eventFilter(watched, event);
    }
};

// The tests rely on the differences: GitHub has all its fields filled and is the one entry in
// Work, while Bank has no category, website or notes. GitHub comes first here but second in the
// list on the screen.
const std::vector<TEntrySpec> Entries = {
    {"GitHub", "octo", "hunter2-secret", "github.com", "Work", "two-factor on"},
    {"Bank", "me", "pin-1234", "", "", ""},
};

}  // namespace

// Adds nothing to the harness; it only gives these tests a suite name of their own.
class AccessibilityTest : public MainWindowHarness {};

TEST_F(AccessibilityTest, EveryWindowAndDialogNamesEveryReachableControl)
{
    // Opens a dialog through the window, inspects it and cancels it.
    const auto dialog = [this](const char* caption, std::function<void()> open) {
        // The result runs later, from the table below, so the caption and the opening function are
        // captured by value.
        return [this, caption, open](QStringList& faults) {
            OpenVaultWith(Entries);
            bool came = false;
            // The handler must be registered before the dialog is opened, because the dialog has
            // to be inspected and cancelled while it is up.
            Expect(caption, [&](TThemedDialog& shown) {
                came = true;
                faults << Faults(shown);
                // Cancelling lets the command end without a change to the vault.
                Cancel(shown);
            });
            open();
            EXPECT_TRUE(AllDialogsCame()) << caption;
            // Checked in addition to the harness's own count, because a dialog that did not come
            // would leave the fault list empty and look like a success.
            EXPECT_TRUE(came) << caption;
        };
    };
    const auto settingsItem = [this](const char* item) {
        return [this, item] {
            for (QAction* action : form->VaultCommands().SettingsMenu()->actions()) {
                // The item is found by its text. If no text matches nothing is triggered, and the
                // case then fails because its dialog does not come.
                if (action->text() == item) {
                    action->trigger();
                }
            }
        };
    };
    struct TCase {
        const char* Window;
        std::function<void(QStringList&)> Inspect;
    };
    const std::vector<TCase> cases = {
        {"lock screen, creating",
         [this](QStringList& faults) {
             // No vault file has been written at this point, so the lock screen starts in create
             // mode.
             MakeForm();
             ShowForm();
             faults << Faults(*form);
         }},
        {"lock screen, unlocking",
         [this](QStringList& faults) {
             // The file has to be there before the form is made, so that the lock screen starts in
             // unlock mode.
             WriteVault(VaultFile(), Entries);
             MakeForm();
             ShowForm();
             faults << Faults(*form);
         }},
        {"vault view",
         [this](QStringList& faults) {
             OpenVaultWith(Entries);
             faults << Faults(*form);
         }},
        {"new entry", dialog("New entry", [this] { form->NewEntry(); })},
        {"edit entry", dialog("Edit entry", [this] { form->EditEntry(); })},
        {"delete entry", dialog("Delete entry?", [this] { form->DeleteEntry(); })},
        {"rename category", dialog("Rename category",
                                   [this] {
                                       // Opening the menu sets the category that the rename works
                                       // on. The menu is then hidden and the command called
                                       // directly, as only the dialog matters here.
                                       form->VaultCommands().ShowCategoryMenu("Work", QPoint(0, 0));
                                       form->VaultCommands().HideMenus();
                                       form->VaultCommands().RenameCategory();
                                   })},
        {"change password", dialog("Change master password", settingsItem("Change master password..."))},
        {"about", dialog("About Keyhollow", settingsItem("About Keyhollow"))},
        {"import", dialog("Import from backup",
                          [this, settingsItem] {
                              // The backup file and the answer to the file dialog must both be in
                              // place before the menu item is triggered.
                              WriteVault(Home() + "/backup.khw", Entries);
                              SetNextFileChoiceForTesting(Home() + "/backup.khw");
                              settingsItem("Import from backup...")();
                          })},
        {"message", dialog("Same vault",
                           [this, settingsItem] {
                               // Choosing the open vault itself as the backup brings a message
                               // instead of the import dialog.
                               SetNextFileChoiceForTesting(VaultFile());
                               settingsItem("Import from backup...")();
                           })},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Window);
        QStringList faults;
        c.Inspect(faults);
        EXPECT_EQ(faults, QStringList());
        // The form goes before its file is removed, and the next case starts with neither.
        form.reset();
        QFile::remove(VaultFile());
    }
}

TEST_F(AccessibilityTest, NamedControlsHaveTheirRolesAndStates)
{
    OpenVaultWith(Entries);
    // GitHub has a username, a password and a website, so each of the buttons in the table has
    // something to act on.
    SelectTitle("GitHub");
    TDetailsPane& details = *View().Details();
    struct TCase {
        const char* Control;
        QObject* Object;
        QAccessible::Role Role;
        QString Name;
        std::function<bool(const QAccessible::State&)> StateHolds;
    };
    // For controls whose state does not matter in this test.
    const auto any = [](const QAccessible::State&) { return true; };
    // Message() is read while the table is built, so the status strip is compared with the text of
    // that moment. The search box must hold the focus already, which nothing above moved away from
    // it.
    const std::vector<TCase> cases = {
        {"add button", View().AddButton(), QAccessible::Button, "New entry", any},
        {"lock button", View().LockButton(), QAccessible::Button, "Lock vault", any},
        {"settings button", View().SettingsButton(), QAccessible::Button, "Vault settings", any},
        {"search box", View().SearchBox()->Edit(), QAccessible::EditableText, "Search vault",
         [](const QAccessible::State& s) { return s.editable && !s.passwordEdit && s.focused; }},
        {"navigation", View().NavList(), QAccessible::List, "Categories", any},
        {"entry list", View().EntryList(), QAccessible::List, "Entries", any},
        {"edit", details.EditButton(), QAccessible::Button, "Edit", any},
        {"delete", details.DeleteButton(), QAccessible::Button, "Delete entry", any},
        {"copy username", details.CopyUsernameButton(), QAccessible::Button, "Copy username", any},
        {"copy password", details.CopyPasswordButton(), QAccessible::Button, "Copy password", any},
        {"show password", details.ShowHideButton(), QAccessible::Button, "Show password", any},
        {"copy website", details.CopyWebsiteButton(), QAccessible::Button, "Copy URL", any},
        {"open website", details.OpenWebsiteButton(), QAccessible::Button, "Open in browser", any},
        {"header", details.Header(), QAccessible::Heading, "GitHub", any},
        {"password card", details.PasswordCard(), QAccessible::StaticText, "Password", any},
        {"status strip", View().StatusStrip(), QAccessible::StatusBar, Message(), any},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Control);
        QAccessibleInterface* iface = Accessible(c.Object);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), c.Role);
        EXPECT_EQ(iface->text(QAccessible::Name), c.Name);
        EXPECT_TRUE(c.StateHolds(iface->state()));
    }

    // The rows: the categories with their counts, the entries with their detail line, the
    // selected ones selected, "Categories" a heading that cannot be selected.
    QAccessibleInterface* nav = Accessible(View().NavList());
    // The three rows checked here are "All items", the heading and Work; further rows would do no
    // harm. The entry list below must have exactly two.
    ASSERT_GE(nav->childCount(), 3);
    EXPECT_EQ(nav->child(0)->text(QAccessible::Name), "All items");
    EXPECT_TRUE(nav->child(0)->state().selected);
    EXPECT_EQ(nav->child(1)->role(), QAccessible::Heading);
    EXPECT_FALSE(nav->child(1)->state().selectable);
    EXPECT_EQ(nav->child(2)->text(QAccessible::Name), "Work");
    EXPECT_EQ(nav->child(2)->text(QAccessible::Description), "1 entry");
    // Tells assistive technology that this row has a menu, the one the next test opens through its
    // action.
    EXPECT_TRUE(nav->child(2)->state().hasPopup);
    QAccessibleInterface* list = Accessible(View().EntryList());
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Bank");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "GitHub");
    EXPECT_EQ(list->child(1)->text(QAccessible::Description), "octo");
    EXPECT_TRUE(list->child(1)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);

    // The masked password is "hidden", whatever it is; shown, it reads as itself.
    QAccessibleInterface* card = Accessible(details.PasswordCard());
    EXPECT_EQ(card->text(QAccessible::Value), "hidden");
    // The card's interface was fetched before the click, so the next check also shows that it
    // reports the current value and not an earlier one.
    details.ShowHideButton()->Click();
    // Compared inside EXPECT_TRUE so that a failure does not print the text of the card.
    EXPECT_TRUE(card->text(QAccessible::Value) == "hunter2-secret");
    EXPECT_EQ(NameOf(details.ShowHideButton()), "Hide password");
}

TEST_F(AccessibilityTest, ListRowsAreSelectedAndMenusOpenedThroughTheirActions)
{
    OpenVaultWith(Entries);
    QAccessibleInterface* list = Accessible(View().EntryList());
    // Goes through the accessible action of the row, as a screen reader would, with no key or
    // mouse event involved.
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(SelectedTitle(), "Bank");

    QAccessibleInterface* work = Accessible(View().NavList())->child(2);
    EXPECT_EQ(work->actionInterface()->actionNames(),
              QStringList({QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()}));
    work->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // Opening the menu also selects the row, so the selection and the category that the menu acts
    // on agree.
    EXPECT_EQ(View().NavList()->SelectedKey(), "Work");
    EXPECT_EQ(form->MenuCategory(), "Work");
    // The menu may appear only after events have been processed, so it is waited for and not
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->VaultCommands().CategoryMenu()->isVisible(); }));
    // An open popup would otherwise stay up past the end of the test.
    form->VaultCommands().HideMenus();
}

TEST_F(AccessibilityTest, TabGoesRoundEachWindowInReadingOrder)
{
    MakeForm();
    ShowForm();
    // TabRound starts at whatever has the focus, so the first box must have it before the round
    // begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FocusName() == "Master password"; }));
    // Without a vault file this is create mode, so the confirmation is part of the round.
    EXPECT_EQ(TabRound(),
              QStringList({"Master password", "Confirm master password", "Create vault", "Open another", "New vault"}));
    form.reset();

    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    // Selecting an entry leaves the focus in the search box, which makes that the start of the
    // round.
    ASSERT_EQ(FocusName(), "Search vault");
    // Each list is a single stop, however many rows it has; the rows are reached with the arrow
    // keys.
    EXPECT_EQ(TabRound(), QStringList({"Search vault", "New entry", "Entries", "Edit", "Delete entry", "Copy username",
                                       "Copy password", "Show password", "Copy URL", "Open in browser", "Categories",
                                       "Light mode", "Vault settings", "Lock vault"}));

    // Filled while the dialog is up and checked after it has closed, so a failed check cannot
    // leave the dialog open.
    QStringList dialogRound;
    Expect("Edit entry", [&](TThemedDialog& shown) {
        WaitActive(shown);
        dialogRound = TabRound();
        Cancel(shown);
    });
    form->EditEntry();
    ASSERT_TRUE(AllDialogsCame());
    ASSERT_FALSE(dialogRound.isEmpty());
    EXPECT_EQ(dialogRound.first(), "Title");
    // Takes the last two names whatever the number of fields before them. The comparisons that
    // follow look only at the relative order, so further fields may stand in between.
    EXPECT_EQ(dialogRound.mid(dialogRound.size() - 2), QStringList({"Cancel", "Save"}));
    EXPECT_LT(dialogRound.indexOf("Password"), dialogRound.indexOf("Category"));
    EXPECT_LT(dialogRound.indexOf("Category"), dialogRound.indexOf("Icon"));
    EXPECT_LT(dialogRound.indexOf("Color"), dialogRound.indexOf("Notes"));
}

TEST_F(AccessibilityTest, TabGoesRoundEachSmallDialogInTheOrderItsControlsStand)
{
    // One open vault serves all the cases, which works because each dialog is cancelled and leaves
    // it unchanged.
    OpenVaultWith(Entries);
    SelectTitle("GitHub");
    struct TCase {
        const char* Caption;
        std::function<void()> Open;
        QStringList Round;  // from the first control
    };
    const std::vector<TCase> cases = {
        {"Change master password",
         [this] { form->VaultCommands().ChangeMasterPassword(); },
         {"Current password", "New password", "Confirm new password", "Cancel", "Change password"}},
        {"Rename category",
         [this] {
             form->VaultCommands().ShowCategoryMenu("Work", QPoint(0, 0));
             form->VaultCommands().HideMenus();
             form->VaultCommands().RenameCategory();
         },
         {"Category name", "Cancel", "Save"}},
        {"Delete entry?", [this] { form->DeleteEntry(); }, {"Cancel", "Delete"}},
        {"Import from backup",
         [this] {
             WriteVault(Home() + "/backup.khw", Entries);
             SetNextFileChoiceForTesting(Home() + "/backup.khw");
             form->VaultCommands().ImportBackup();
         },
         {"Password used when the backup was made", "Merge", "Replace all", "Cancel", "Import"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        QStringList round;
        Expect(c.Caption, [&](TThemedDialog& shown) {
            WaitActive(shown);
            round = TabRound();
            Cancel(shown);
        });
        c.Open();
        ASSERT_TRUE(AllDialogsCame());
        // The next dialog is opened from a window that is active again, as it would be in use.
        WaitActive(*form);
        // The round as it starts from the first control, wherever the focus began.
        const qsizetype first = round.indexOf(c.Round.first());
        ASSERT_GE(first, 0) << round.join(", ").toStdString();
        EXPECT_EQ(round.mid(first) + round.mid(0, first), c.Round);
    }
}

TEST_F(AccessibilityTest, EveryTabStopShowsTheFocusInBothThemes)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        MakeForm();
        // The form starts dark, so one switch before it is shown gives the light theme.
        if (!dark) {
            form->SwitchTheme();
        }
        ShowForm();
        EXPECT_EQ(WithoutFocusIndicator(*form), QStringList()) << "lock screen";
        // The vault file is written only after the first form is gone, as that form was to show
        // the lock screen in create mode.
        form.reset();

        WriteVault(VaultFile(), Entries);
        MakeForm();
        ShowForm();
        // Unlocks through the lock screen's own submission, and the next line makes sure that the
        // vault really opened before the view is examined.
        Submit(TestPassword);
        ASSERT_TRUE(form->Vault().IsOpen());
        SelectTitle("GitHub");
        EXPECT_EQ(WithoutFocusIndicator(*form), QStringList()) << "vault view";

        for (const char* caption : {"Edit entry", "Change master password"}) {
            QStringList missing;
            Expect(caption, [&](TThemedDialog& shown) {
                WaitActive(shown);
                // Measured inside the handler, as the controls can only be focused and pictured
                // while the dialog is up.
                missing = WithoutFocusIndicator(shown);
                Cancel(shown);
            });
            if (QString(caption) == "Edit entry") {
                form->EditEntry();
            } else {
                form->VaultCommands().ChangeMasterPassword();
            }
            EXPECT_TRUE(AllDialogsCame());
            EXPECT_EQ(missing, QStringList()) << caption;
        }
        form.reset();
        QFile::remove(VaultFile());
        // The settings file is removed along with the vault, so nothing stored in the dark round
        // carries over into the light one.
        QFile::remove(SettingsDir() + "settings.ini");
    }
}

TEST_F(AccessibilityTest, CreateAddCopyRenameAndLockWithTheKeyboardAlone)
{
    // Installed before the form exists, so that not one event of the whole round escapes the
    // count.
    TMouseCounter mouse;
    MakeForm();
    ShowForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FocusName() == "Master password"; }));

    // Create the vault: the password, Enter, the confirmation, Enter.
    Type(TestPassword);
    Key(Qt::Key_Return);
    // The first Enter must only move on to the confirmation; the second one creates the vault.
    ASSERT_EQ(FocusName(), "Confirm master password");
    Type(TestPassword);
    Key(Qt::Key_Return);
    ASSERT_TRUE(form->Vault().IsOpen());

    // Add an entry in category Work: Ctrl+N, the title, Tab to the category, Enter saves.
    Expect("New entry", [](TThemedDialog& shown) {
        // The keys go to whatever has the focus, so the dialog must be active before anything is
        // typed.
        WaitActive(shown);
        ASSERT_EQ(FocusName(), "Title");
        Type("Mail");
        ASSERT_TRUE(TabTo("Category"));
        Type("Work");
        Key(Qt::Key_Return);
    });
    // The handler above is registered first, because this key press is what opens the dialog.
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(AllDialogsCame());
    // The window is active again once the dialog is gone (the window manager's part).
    WaitActive(*form);
    ASSERT_EQ(form->Vault().Count(), 1);
    // The new entry is selected after saving, so its details and their buttons are there for Tab
    // to reach.
    ASSERT_EQ(SelectedTitle(), "Mail");

    // Copy its password with the card's button.
    ASSERT_TRUE(TabTo("Copy password"));
    Key(Qt::Key_Space);
    // The test typed no password for this entry, so the clipboard is compared with whatever the
    // saved entry holds. EXPECT_TRUE keeps both values out of a failure message.
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == FromSecret(form->Vault().Entries(0).Password));
    EXPECT_EQ(Message(), QString::fromUtf8("Copied — clipboard clears in 20 s"));

    // Rename the category from the navigation list's menu.
    ASSERT_TRUE(TabTo("Categories"));
    // Down is pressed only until Work is selected. The limit of five steps keeps a missing row
    // from looping for ever and lets the check below report it.
    for (int i = 0; i < 5 && View().NavList()->SelectedKey() != "Work"; ++i) {
        Key(Qt::Key_Down);
    }
    ASSERT_EQ(View().NavList()->SelectedKey(), "Work");
    Key(Qt::Key_Menu);
    QMenu* menu = form->VaultCommands().CategoryMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    // Registered before the menu item is chosen, since choosing it opens the dialog.
    Expect("Rename category", [](TThemedDialog& shown) {
        WaitActive(shown);
        ASSERT_EQ(FocusName(), "Category name");
        // Typing replaces the old name rather than adding to it: the category ends up as
        // "Mailboxes" and not as "Work" with more letters.
        Type("Mailboxes");
        Key(Qt::Key_Return);
    });
    // An open menu is a popup and not the focus widget, so Key() would not reach it and the keys
    // are sent to the menu itself. One Down highlights the first item, which is the rename.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(AllDialogsCame());
    WaitActive(*form);
    EXPECT_TRUE(form->Vault().Entries(0).Category == "Mailboxes");
    // The selection follows the category to its new name instead of falling back to another row.
    EXPECT_EQ(View().NavList()->SelectedKey(), "Mailboxes");

    // Lock with the sidebar's button.
    ASSERT_TRUE(TabTo("Lock vault"));
    // The copy button was pressed with Space and this one with Return, so both keys are shown to
    // work on buttons.
    Key(Qt::Key_Return);
    EXPECT_FALSE(form->Vault().IsOpen());
    EXPECT_TRUE(form->LockScreen()->isVisible());
    // Locking clears the copied password itself; the test does not wait for the 20 seconds to run
    // out.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    EXPECT_EQ(mouse.Count, 0);
}
