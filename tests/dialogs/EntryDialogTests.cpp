// The entry dialog: layout, loading, the generator, the keys, the save rules and the secrets.
// Passwords are compared without printing them, even in a failure message.
#include "DialogTestSupport.h"

#include <QDateTime>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

namespace {

using EntryDialog = DialogTest;

// Leaves out l, I, O, 0 and 1, which are easily mistaken for one another. With the symbols
// switched off, a generated password may use nothing else.
constexpr std::string_view BaseAlphabet = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// A password generated with the symbols switched on must contain at least one of these.
constexpr std::string_view Symbols = "!@#$%^&*()-_=+[]{};:,.?/";

std::vector<TSecretString> Categories(std::initializer_list<const char*> names)
{
    std::vector<TSecretString> list;
    for (const char* name : names) {
        list.emplace_back(name);
    }
    return list;
}

// Copies by size rather than up to a terminator. Use it for fields whose text may appear in a
// failure message; passwords are compared with == inside EXPECT_TRUE instead.
std::string Plain(const TSecretString& text)
{
    return std::string(text.data(), text.size());
}

TInputFrame* Input(const QWidget& dialog, const char* name)
{
    return Child<TInputFrame>(dialog, name);
}

QString PasswordText(const QWidget& dialog)
{
    return Input(dialog, "password")->Text();
}

// An entry with every input but the code filled. Its icon and colour are ones the pickers know,
// and its password is not empty, so "Generate" asks before replacing it. Tests change single
// fields to reach other cases.
TVaultEntry SampleEntry()
{
    TVaultEntry entry;
    entry.Title = "Mail";
    entry.Username = "me@example.org";
    entry.Password = "old secret";
    entry.Url = "mail.example.org";
    entry.Category = "Email";
    entry.Notes = "first line";
    entry.Icon = "mail";
    entry.Color = "#10B981";
    entry.Modified = 45000.5;
    return entry;
}

// Pins the layout in pixels at 96 dpi, the scale the fixture sets. One category is passed, so the
// row of chips is present and the rows below it stand at their lower position.
TEST_F(EntryDialog, LaysOutBothColumnsAndTheNotesAtTheirCoordinates)
{
    OnNextDialog([](TThemedDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Edit entry"));
        EXPECT_EQ(shown.size(), QSize(840, 730));
        // The left column runs from 28 to 488 (28 + 460). Paired controls share that edge: website
        // 266 + 222 = 488, and password 28 + 328 = 356, a gap of 12, then the button 368 + 120 =
        // 488.
        const struct {
            const char* Name;
            QRect Geometry;
            int Glyph;
            const char* Placeholder;
        } inputs[] = {
            {"title", {28, 92, 460, 40}, glTag, "e.g. Bank, GitHub, Server SSH key"},
            {"username", {28, 166, 222, 40}, glUser, "name@example.com"},
            {"website", {266, 166, 222, 40}, glGlobe, "https://"},
            {"password", {28, 240, 328, 40}, glKey, "Password, PIN or API key"},
            {"category", {28, 374, 460, 40}, glFolder, "e.g. Email, Banking, Work"},
            {"otp", {28, 494, 298, 40}, glShield, "otpauth:// link or secret key"},
        };
        for (const auto& expected : inputs) {
            TInputFrame* input = Input(shown, expected.Name);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->geometry(), expected.Geometry) << expected.Name;
            EXPECT_EQ(input->Glyph(), expected.Glyph) << expected.Name;
            // Only the two inputs that hold secrets offer the reveal control.
            const bool masked = std::string(expected.Name) == "password" || std::string(expected.Name) == "otp";
            EXPECT_EQ(input->CanReveal(), masked) << expected.Name;
            EXPECT_EQ(input->Edit()->placeholderText(), QLatin1String(expected.Placeholder));
        }
        TInputFrame* notes = Input(shown, "notes");
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->geometry(), QRect(28, 578, 784, 76));
        EXPECT_NE(notes->Memo(), nullptr);
        EXPECT_EQ(notes->Glyph(), glNote);

        auto* generate = Child<TModernButton>(shown, "generate");
        EXPECT_EQ(generate->geometry(), QRect(368, 240, 120, 40));
        EXPECT_EQ(generate->Glyph(), glRefresh);
        EXPECT_EQ(generate->Caption(), QStringLiteral("Generate"));
        auto* readQr = Child<TModernButton>(shown, "readQr");
        EXPECT_EQ(readQr->geometry(), QRect(338, 494, 150, 40));
        EXPECT_EQ(readQr->Caption(), QString::fromUtf8("Read QR code\u2026"));
        EXPECT_EQ(Child<TStrengthBar>(shown, "strength")->geometry(), QRect(30, 286, 458, 20));
        EXPECT_EQ(Child<TTextLabel>(shown, "lengthLabel")->Caption(), QStringLiteral("Length 20"));
        auto* slider = Child<TSlider>(shown, "length");
        EXPECT_EQ(slider->geometry(), QRect(120, 312, 223, 26));
        EXPECT_EQ(slider->Position(), 20);
        auto* symbols = Child<TToggleSwitch>(shown, "symbols");
        EXPECT_EQ(symbols->geometry(), QRect(358, 312, 130, 26));
        EXPECT_TRUE(symbols->Checked());
        EXPECT_EQ(Child<TEntryHeader>(shown, "preview")->geometry(), QRect(516, 92, 296, 72));
        // The pickers' cells fill their rectangles; each control reaches a margin beyond, so that
        // the focus ring of a cell at an edge is whole.
        const std::pair<const char*, QRect> grids[] = {{"icon", {516, 198, 296, 132}}, {"color", {516, 364, 296, 76}}};
        for (const auto& [name, grid] : grids) {
            // Both pickers are looked up through their common base class, which provides the cells
            // and the margin used below.
            auto* picker = Child<TGridPicker>(shown, name);
            ASSERT_NE(picker, nullptr);
            const int m = picker->Margin();
            EXPECT_GT(m, 0) << name;
            // Taking the margin off each side of the control must give the rectangle of the cells.
            // The next two checks confirm that the first and the last cell really reach its edges.
            EXPECT_EQ(picker->geometry().adjusted(m, m, -m, -m), grid) << name;
            EXPECT_EQ(picker->mapTo(&shown, picker->CellRect(0).topLeft()), grid.topLeft()) << name;
            EXPECT_EQ(picker->mapTo(&shown, picker->CellRect(picker->CellCount() - 1).bottomLeft()).y(), grid.bottom())
                << name;
        }
        EXPECT_EQ(Child<TTextLabel>(shown, "error")->geometry(), QRect(28, 660, 524, 30));

        TModernButton* save = shown.PrimaryButton();
        EXPECT_EQ(save->Caption(), QStringLiteral("Save"));
        EXPECT_EQ(save->Glyph(), glCheck);
        EXPECT_GE(save->width(), 110);
        // QRect::right() is the last pixel inside, x + width - 1, hence the + 1. The button ends
        // 24 before the dialog's edge, at 816; its top is 24 plus its height of 40 above the
        // bottom, at 666.
        EXPECT_EQ(save->geometry().right() + 1, 840 - 24);
        EXPECT_EQ(save->y(), 730 - 24 - 40);
        EXPECT_EQ(shown.CancelButton()->geometry().right() + 1, save->x() - 10);
        PressKey(shown, Qt::Key_Escape);
    });
    TVaultEntry entry;
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, Categories({"Work"}), false));
}

// Without categories the chip row disappears and everything below it moves up by 36: the height
// goes from 730 to 694, the code input from 494 to 458 and the notes from 578 to 542.
TEST_F(EntryDialog, IsThirtySixLowerWithoutCategories)
{
    OnNextDialog([](TThemedDialog& shown) {
        EXPECT_EQ(shown.height(), 694);
        EXPECT_TRUE(shown.findChildren<TModernButton*>(QStringLiteral("chip")).isEmpty());
        // The code row moves up into the place of the chips.
        EXPECT_EQ(Input(shown, "otp")->y(), 458);
        EXPECT_EQ(Input(shown, "notes")->y(), 520 + 22);
        PressKey(shown, Qt::Key_Escape);
    });
    TVaultEntry entry;
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
}

// Rebuilds the chip row from measured text widths instead of fixed numbers, so the test does not
// depend on the font installed. The list is long enough that some names must be left out.
TEST_F(EntryDialog, ShowsTheChipsThatFitInListOrderAndAChipSetsTheCategory)
{
    const auto categories =
        Categories({"Banking", "Email", "Work", "Personal projects", "Shopping", "Travel", "Zebra", "Last"});
    OnNextDialog([&](TThemedDialog& shown) {
        const QList<TModernButton*> chips = shown.findChildren<TModernButton*>(QStringLiteral("chip"));
        ASSERT_FALSE(chips.isEmpty());
        // Strictly fewer chips than names: this also keeps the lookup of the first name left out,
        // further down, within the list.
        ASSERT_LT(chips.size(), qsizetype(categories.size()));
        int x = 28;
        for (qsizetype i = 0; i < chips.size(); ++i) {
            TModernButton* chip = chips[i];
            EXPECT_EQ(chip->Caption(), QString::fromStdString(Plain(categories[std::size_t(i)])));
            EXPECT_EQ(chip->Kind(), bkChip);
            EXPECT_EQ(chip->FontSize, 9);
            EXPECT_EQ(chip->focusPolicy(), Qt::NoFocus);
            // A chip is its text plus 26 wide, and the next one starts 8 after it. A text 40 wide
            // at x = 28 gives a chip of 66 and puts its neighbour at 102.
            const int w = TextWidthOf(chip->Caption(), 9, false, false) + 26;
            EXPECT_EQ(chip->geometry(), QRect(x, 422, w, 28));
            x += w + 8;
        }
        // The next name would not have fitted into the 460-wide row.
        const QString next = QString::fromStdString(Plain(categories[std::size_t(chips.size())]));
        // 488 is the right end of the row, 28 + 460. The chips must stop because the next one
        // would cross it, not earlier.
        EXPECT_GT(x + TextWidthOf(next, 9, false, false) + 26, 488);

        // The second chip is "Email". The click has to reach both the category input and the
        // preview.
        ClickOn(*chips[1]);
        EXPECT_EQ(Input(shown, "category")->Text(), QStringLiteral("Email"));
        EXPECT_EQ(Child<TEntryHeader>(shown, "preview")->Category(), QStringLiteral("Email"));
        PressKey(shown, Qt::Key_Escape);
    });
    TVaultEntry entry;
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, categories, false));
}

// The last argument of ShowEntryDialog is true here, which selects the mode for a new entry. The
// dialog then starts with a password of the default length 20, symbols included, and shows it
// unmasked so that the user sees what was made.
TEST_F(EntryDialog, NewEntryOpensWithAGeneratedPasswordShownInClear)
{
    OnNextDialog([](TThemedDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("New entry"));
        TInputFrame* password = Input(shown, "password");
        const QString text = password->Text();
        EXPECT_EQ(text.size(), 20);
        EXPECT_TRUE(std::any_of(text.begin(), text.end(),
                                [](QChar c) { return Symbols.find(char(c.unicode())) != std::string_view::npos; }));
        EXPECT_TRUE(password->Revealed());
        EXPECT_EQ(password->Edit()->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(Child<TStrengthBar>(shown, "strength")->Score(), PasswordScore(text.toStdString()));
        EXPECT_EQ(Child<TEntryHeader>(shown, "preview")->Subtitle(), QStringLiteral("Letter · automatic color"));
        EXPECT_TRUE(Input(shown, "title")->Edit()->hasFocus());
        PressKey(shown, Qt::Key_Escape);
    });
    TVaultEntry entry;
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, true));
    // The generated password lived only in the dialog; cancelling must not hand it to the caller's
    // entry.
    EXPECT_TRUE(entry.Password.empty());
}

// Checks each control against the sample and then edits the title before cancelling, so that an
// edit written straight into the entry would be noticed.
TEST_F(EntryDialog, LoadsTheEntryAndCancelLeavesItUntouched)
{
    const TVaultEntry before = SampleEntry();
    TVaultEntry entry = SampleEntry();
    OnNextDialog([](TThemedDialog& shown) {
        EXPECT_EQ(Input(shown, "title")->Text(), QStringLiteral("Mail"));
        EXPECT_EQ(Input(shown, "username")->Text(), QStringLiteral("me@example.org"));
        EXPECT_TRUE(PasswordText(shown) == QStringLiteral("old secret"));
        EXPECT_FALSE(Input(shown, "password")->Revealed());
        EXPECT_EQ(Input(shown, "website")->Text(), QStringLiteral("mail.example.org"));
        EXPECT_EQ(Input(shown, "category")->Text(), QStringLiteral("Email"));
        EXPECT_EQ(Input(shown, "notes")->Text(), QStringLiteral("first line"));
        EXPECT_EQ(Child<TIconPicker>(shown, "icon")->IconId(), QStringLiteral("mail"));
        EXPECT_EQ(Child<TSwatchPicker>(shown, "color")->ColorHex(), QStringLiteral("#10B981"));
        EXPECT_EQ(Child<TStrengthBar>(shown, "strength")->Score(), PasswordScore("old secret"));
        auto* preview = Child<TEntryHeader>(shown, "preview");
        EXPECT_EQ(preview->Title(), QStringLiteral("Mail"));
        EXPECT_EQ(preview->Glyph(), glMail);
        // #10B981 in decimal: 0x10 is 16, 0xB9 is 185 and 0x81 is 129.
        EXPECT_EQ(preview->Colour(), RgbColor(16, 185, 129));
        EXPECT_EQ(preview->Subtitle(), QStringLiteral("Icon · custom color"));

        FocusOn(*Input(shown, "title")->Edit());
        TypeText(shown, QStringLiteral("changed"));
        ClickOn(*shown.CancelButton());
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_EQ(Plain(entry.Title), Plain(before.Title));
    EXPECT_TRUE(entry.Password == before.Password);
    EXPECT_EQ(entry.Modified, before.Modified);
}

// Runs one dialog per control, since a successful Return closes it. The notes are not in the list
// because Return has another meaning there.
TEST_F(EntryDialog, EnterSavesFromEverySingleLineInputAndTheOtherControls)
{
    const char* const focusNames[] = {"title",  "username", "website", "password", "category",
                                      "length", "symbols",  "icon",    "color"};
    for (const char* name : focusNames) {
        // A new sample for each round, so that the values saved by one round do not feed the next.
        TVaultEntry entry = SampleEntry();
        OnNextDialog([name](TThemedDialog& shown) {
            QWidget* target = shown.findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(target, nullptr) << name;
            // A TInputFrame only surrounds its editor, and the editor is what takes the keyboard
            // focus. The slider, the switch and the pickers take it themselves.
            if (auto* input = qobject_cast<TInputFrame*>(target)) {
                target = input->Edit();
            }
            FocusOn(*target);
            PressKey(shown, Qt::Key_Return);
            EXPECT_TRUE(WaitClosed(shown)) << name;
        });
        EXPECT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false)) << name;
    }
}

TEST_F(EntryDialog, EnterInTheNotesBreaksTheLine)
{
    TVaultEntry entry = SampleEntry();
    OnNextDialog([](TThemedDialog& shown) {
        TInputFrame* notes = Input(shown, "notes");
        FocusOn(*notes->Memo());
        // Moves behind the existing text, so that the break and the new words are appended
        // whatever position the cursor opened at.
        notes->Memo()->moveCursor(QTextCursor::End);
        PressKey(shown, Qt::Key_Return);
        TypeText(shown, QStringLiteral("second line  "));
        // Still open: Return went to the notes and did not trigger the primary button.
        EXPECT_TRUE(shown.isVisible());
        ClickOn(*shown.PrimaryButton());
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    // The break is stored as a single '\n', and the two trailing spaces stay because notes are not
    // trimmed.
    EXPECT_EQ(Plain(entry.Notes), "first line\nsecond line  ");
}

// Three spaces count as no title, so the rule looks at the trimmed text. The refused dialog stays
// open and can be saved after a correction, which the final "B" proves.
TEST_F(EntryDialog, BlankTitleIsRefusedUntilTheTitleChanges)
{
    TVaultEntry entry;
    OnNextDialog([](TThemedDialog& shown) {
        FocusOn(*Input(shown, "title")->Edit());
        TypeText(shown, QStringLiteral("   "));
        PressKey(shown, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(ErrorText(shown), QStringLiteral("Please enter a title."));
        EXPECT_TRUE(Input(shown, "title")->Edit()->hasFocus());

        // Typing elsewhere keeps the message; typing into the title removes it.
        FocusOn(*Input(shown, "username")->Edit());
        // The error belongs to the title, so an edit of another field must not remove it.
        TypeText(shown, QStringLiteral("me"));
        EXPECT_EQ(ErrorText(shown), QStringLiteral("Please enter a title."));
        FocusOn(*Input(shown, "title")->Edit());
        TypeText(shown, QStringLiteral("B"));
        EXPECT_EQ(ErrorText(shown), QString());
        PressKey(shown, Qt::Key_Return);
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_EQ(Plain(entry.Title), "B");
}

TEST_F(EntryDialog, SavesTrimmedFieldsPasswordAndNotesAsTypedAndTheTimeOfSaving)
{
    TVaultEntry entry;
    // A value far in the past: if saving did not set the time, the comparison with the moment
    // before the dialog would fail.
    entry.Modified = 1;
    OnNextDialog([](TThemedDialog& shown) {
        // Each text has spaces at both ends. They must vanish from title, user name, website and
        // category but stay in the password, where they may be part of the secret.
        const std::pair<const char*, QString> typed[] = {
            {"title", QStringLiteral("  Bank  ")},        {"username", QStringLiteral(" me@example.org ")},
            {"password", QStringLiteral("  pass word ")}, {"website", QStringLiteral(" bank.example ")},
            {"category", QStringLiteral(" Money ")},
        };
        for (const auto& [name, text] : typed) {
            FocusOn(*Input(shown, name)->Edit());
            TypeText(shown, text);
        }
        FocusOn(*Input(shown, "notes")->Memo());
        TypeText(shown, QStringLiteral(" note "));
        ClickOn(*Child<TIconPicker>(shown, "icon"));  // a click in the middle hits an icon cell
        ClickOn(*shown.PrimaryButton());
    });
    // Taken just before and just after the dialog, because the exact moment of saving is unknown.
    // The stored time has to lie between the two, ends included.
    const double before = LocalDayCount(QDateTime::currentDateTime());
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    const double after = LocalDayCount(QDateTime::currentDateTime());
    EXPECT_EQ(Plain(entry.Title), "Bank");
    EXPECT_EQ(Plain(entry.Username), "me@example.org");
    EXPECT_TRUE(entry.Password == "  pass word ");
    EXPECT_EQ(Plain(entry.Url), "bank.example");
    EXPECT_EQ(Plain(entry.Category), "Money");
    EXPECT_EQ(Plain(entry.Notes), " note ");
    EXPECT_FALSE(entry.Icon.empty());
    // IconFromId must find a glyph for the saved id; 0 is the value that stands for no icon.
    EXPECT_NE(IconFromId(QString::fromStdString(Plain(entry.Icon))), 0);
    // The colour picker was not touched, and the automatic colour is saved as an empty string.
    EXPECT_TRUE(entry.Color.empty());
    EXPECT_GE(entry.Modified, before);
    EXPECT_LE(entry.Modified, after);
}

// Fields longer than their inputs hold open cut and read-only, and are saved whole; the fields
// that fit are saved from their inputs as usual.
TEST_F(EntryDialog, FieldsTooLongForTheirInputsAreShownCutAndSavedWhole)
{
    TVaultEntry entry = SampleEntry();
    const TSecretString longLine(40000, 'L');
    // Tied to the constant so that the text stays just over the limit if the limit changes.
    const TSecretString longNotes(TInputFrame::MaxMemoLength + 10, 'N');
    entry.Title = longLine;
    entry.Password = longLine;
    entry.Url = longLine;
    entry.Notes = longNotes;
    OnNextDialog([](TThemedDialog& shown) {
        for (const char* name : {"title", "password", "website", "notes"}) {
            EXPECT_TRUE(Input(shown, name)->HoldsCutText()) << name;
        }
        // A cut input must not be edited, since saving the shortened text would lose the rest of
        // the field.
        EXPECT_TRUE(Input(shown, "title")->Edit()->isReadOnly());
        EXPECT_TRUE(Input(shown, "notes")->Memo()->isReadOnly());
        EXPECT_FALSE(Input(shown, "username")->HoldsCutText());
        // A change to a field that fits shows that both ways of saving work in one run: this one
        // is taken from its input while the long ones keep their full value.
        Input(shown, "username")->SetText(QStringLiteral("someone"));
        ClickOn(*shown.PrimaryButton());
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_TRUE(entry.Title == longLine);
    EXPECT_TRUE(entry.Password == longLine);
    EXPECT_TRUE(entry.Url == longLine);
    EXPECT_TRUE(entry.Notes == longNotes);
    EXPECT_EQ(Plain(entry.Username), "someone");
    EXPECT_TRUE(entry.History.empty());  // the password did not change
}

// Neither value is offered by the pickers, so both fall back to position 0. Saving then writes
// that choice, and the unknown values are replaced by empty ones even though the user changed
// nothing.
TEST_F(EntryDialog, UnknownIconAndColourOpenAsLetterAndAutomaticAndSaveAsEmpty)
{
    TVaultEntry entry = SampleEntry();
    entry.Icon = "dragon";
    entry.Color = "#123456";
    OnNextDialog([](TThemedDialog& shown) {
        EXPECT_EQ(Child<TIconPicker>(shown, "icon")->Selected(), 0);
        EXPECT_EQ(Child<TSwatchPicker>(shown, "color")->Selected(), 0);
        auto* preview = Child<TEntryHeader>(shown, "preview");
        EXPECT_EQ(preview->Subtitle(), QStringLiteral("Letter · automatic color"));
        EXPECT_EQ(preview->Glyph(), 0);
        // NoColor tells the preview to use the automatic colour; it is not a colour to paint.
        EXPECT_EQ(preview->Colour(), NoColor);
        PressKey(shown, Qt::Key_Return);
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_TRUE(entry.Icon.empty());
    EXPECT_TRUE(entry.Color.empty());
}

// Checks the preview after each single change, so every source has to update it by itself. Title
// and category appear trimmed while the inputs still hold the spaces.
TEST_F(EntryDialog, PreviewFollowsTitleCategoryAndPickers)
{
    TVaultEntry entry;
    OnNextDialog([](TThemedDialog& shown) {
        auto* preview = Child<TEntryHeader>(shown, "preview");
        FocusOn(*Input(shown, "title")->Edit());
        TypeText(shown, QStringLiteral(" GitHub "));
        EXPECT_EQ(preview->Title(), QStringLiteral("GitHub"));
        FocusOn(*Input(shown, "category")->Edit());
        TypeText(shown, QStringLiteral("Work "));
        EXPECT_EQ(preview->Category(), QStringLiteral("Work"));

        auto* icons = Child<TIconPicker>(shown, "icon");
        // Selecting from code, without a click, must update the preview too.
        icons->SetSelected(11);  // "code"
        EXPECT_EQ(preview->Glyph(), glCode);
        EXPECT_EQ(preview->Subtitle(), QStringLiteral("Icon · automatic color"));
        auto* colours = Child<TSwatchPicker>(shown, "color");
        colours->SetSelected(3);
        // Position 0 is the automatic colour, so the swatches start at 1 and position 3 is
        // SwatchColors[2], the #EC4899 saved at the end.
        EXPECT_EQ(preview->Colour(), SwatchColors[2]);
        EXPECT_EQ(preview->Subtitle(), QStringLiteral("Icon · custom color"));
        PressKey(shown, Qt::Key_Return);
    });
    ASSERT_TRUE(ShowEntryDialog(&Owner(), entry, {}, false));
    EXPECT_EQ(Plain(entry.Icon), "code");
    EXPECT_EQ(Plain(entry.Color), "#EC4899");
}

// The focus ring reaches outside the selected cell; for cells in the first or last row or
// column it must not be cut off at the picker's edge.
TEST_F(EntryDialog, PickersShowTheirWholeFocusRingAtEveryEdge)
{
    TVaultEntry entry;
    OnNextDialog([](TThemedDialog& shown) {
        for (const char* name : {"icon", "color"}) {
            auto* picker = Child<TGridPicker>(shown, name);
            ASSERT_NE(picker, nullptr);
            // The ring is drawn for the focused control, so the picker needs the focus before the
            // picture is taken.
            FocusOn(*picker);
            const int reach = picker->Margin();  // as far as the ring reaches beyond the cell
            ASSERT_GT(reach, 0);
            const int last = picker->CellCount() - 1;
            // Index of the first cell in the last row, which may be only partly filled. With 10
            // cells in 4 columns, last is 9 and 9 - 9 % 4 gives 8.
            const int lastRowStart = last - last % picker->Columns();
            const QRect first = picker->CellRect(0);
            const QRect bottom = picker->CellRect(lastRowStart);
            // Pairs a cell to select with a point at the ring's outer limit: left of and above the
            // first cell, and below the first cell of the last row. Each point is centred on its
            // side, away from the corners.
            const std::pair<int, QPoint> probes[] = {
                {0, {first.left() - reach, first.center().y()}},
                {0, {first.center().x(), first.top() - reach}},
                {lastRowStart, {bottom.center().x(), bottom.bottom() + reach}},
            };
            for (const auto& [cell, probe] : probes) {
                picker->SetSelected(cell);
                // The picture is of the whole dialog, so the point is converted from the picker's
                // coordinates first.
                const QPoint inDialog = picker->mapTo(&shown, probe);
                const QImage image = shown.grab().toImage();
                // The plain background at that point would mean that the ring had been cut off
                // before reaching it.
                EXPECT_NE(FromQColor(image.pixelColor(inDialog)), Palette.Background)
                    << name << " cell " << cell << " at " << inDialog.x() << ", " << inDialog.y();
            }
        }
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
}

// At 120 dpi, sizes scaled one by one drift a pixel apart; the controls share their edges and the
// pickers show every row whole.
TEST_F(EntryDialog, EdgesLineUpAndPickersAreWholeAt120Dpi)
{
    // Must come before the dialog is created, since its controls are laid out for the scale in
    // force at that time.
    SetScaleDpiForTesting(120);
    TVaultEntry entry;
    OnNextDialog([](TThemedDialog& shown) {
        const int right = Input(shown, "title")->geometry().right();
        EXPECT_EQ(right, Scale(488) - 1);
        EXPECT_EQ(Input(shown, "website")->geometry().right(), right);
        EXPECT_EQ(Input(shown, "category")->geometry().right(), right);
        EXPECT_EQ(Child<TModernButton>(shown, "generate")->geometry().right(), right);
        EXPECT_EQ(Child<TToggleSwitch>(shown, "symbols")->geometry().right(), right);
        EXPECT_EQ(Input(shown, "website")->x(), Scale(266));
        for (const char* name : {"icon", "color"}) {
            auto* picker = Child<TGridPicker>(shown, name);
            ASSERT_NE(picker, nullptr);
            const QRect last = picker->CellRect(picker->CellCount() - 1);
            // The last row and the margin for its ring must both fit; height() - 1 is the picker's
            // last pixel row.
            EXPECT_LE(last.bottom() + picker->Margin(), picker->height() - 1) << name;
        }
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
    SetScaleDpiForTesting(96);
}

// Goes through three clicks in one dialog: the first on an empty password, the second refused and
// the third confirmed.
TEST_F(EntryDialog, GenerateAsksOnlyWhenThePasswordIsNotEmpty)
{
    TVaultEntry entry = SampleEntry();
    entry.Password.clear();
    OnNextDialog([](TThemedDialog& shown) {
        auto* generate = Child<TModernButton>(shown, "generate");
        // Empty: generated at once, without asking.
        ClickOn(*generate);
        // The entry dialog is still the active modal one, so no question has been opened.
        EXPECT_EQ(QApplication::activeModalWidget(), &shown);
        const QString first = PasswordText(shown);
        EXPECT_EQ(first.size(), 20);
        EXPECT_TRUE(Input(shown, "password")->Revealed());

        // Not empty: "Replace password?"; Cancel keeps the password.
        OnNextDialog(
            [](TThemedDialog& confirm) {
                EXPECT_EQ(confirm.windowTitle(), QStringLiteral("Replace password?"));
                EXPECT_EQ(confirm.PrimaryButton()->Caption(), QStringLiteral("Replace"));
                EXPECT_EQ(confirm.PrimaryButton()->Kind(), bkPrimary);
                ClickOn(*confirm.CancelButton());
            },
            &shown);
        // The click returns only after the question has closed, because the question runs its own
        // event loop within the click. The password can therefore be compared right away.
        ClickOn(*generate);
        EXPECT_TRUE(PasswordText(shown) == first);

        // "Replace" replaces it.
        OnNextDialog([](TThemedDialog& confirm) { ClickOn(*confirm.PrimaryButton()); }, &shown);
        ClickOn(*generate);
        EXPECT_EQ(PasswordText(shown).size(), 20);
        EXPECT_FALSE(PasswordText(shown) == first);
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
}

// Sends more key presses than the range has steps, so both ends are tested as well. From 20 to 64
// takes 44 steps and 50 are sent; from 64 to 8 takes 56 and 70 are sent.
TEST_F(EntryDialog, SliderLengthAndSymbolsSwitchShapeTheGeneratedPassword)
{
    TVaultEntry entry;
    OnNextDialog([](TThemedDialog& shown) {
        auto* slider = Child<TSlider>(shown, "length");
        auto* label = Child<TTextLabel>(shown, "lengthLabel");
        FocusOn(*slider);
        for (int i = 0; i < 50; ++i) {
            QTest::keyClick(slider, Qt::Key_Right);
        }
        EXPECT_EQ(slider->Position(), 64);
        EXPECT_EQ(label->Caption(), QStringLiteral("Length 64"));
        ClickOn(*Child<TModernButton>(shown, "generate"));
        EXPECT_EQ(PasswordText(shown).size(), 64);

        for (int i = 0; i < 70; ++i) {
            QTest::keyClick(slider, Qt::Key_Left);
        }
        EXPECT_EQ(slider->Position(), 8);
        EXPECT_EQ(label->Caption(), QStringLiteral("Length 8"));

        auto* symbols = Child<TToggleSwitch>(shown, "symbols");
        ClickOn(*symbols);
        EXPECT_FALSE(symbols->Checked());
        // The result is random and a short password could lack symbols by chance, so one round
        // would prove little.
        for (int round = 0; round < 20; ++round) {
            // An empty password is replaced without a question, which spares the loop a second
            // dialog.
            Input(shown, "password")->Clear();
            ClickOn(*Child<TModernButton>(shown, "generate"));
            const std::string password = PasswordText(shown).toStdString();
            EXPECT_EQ(password.size(), 8u);
            EXPECT_EQ(password.find_first_not_of(BaseAlphabet), std::string::npos);
        }
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
}

// The replacement generator throws the way a failing random source would. The exception must end
// as text on the error line, with the dialog open and the old password still in its input.
TEST_F(EntryDialog, AFailingRandomSourceIsReportedAndKeepsThePassword)
{
    SetPasswordGeneratorForTesting([](int, bool) -> TSecretString { throw EVaultRandomError("getrandom failed"); });
    TVaultEntry entry = SampleEntry();
    OnNextDialog([](TThemedDialog& shown) {
        // The sample has a password, so the question comes first and must be confirmed before the
        // generator is called at all.
        OnNextDialog([](TThemedDialog& confirm) { ClickOn(*confirm.PrimaryButton()); }, &shown);
        ClickOn(*Child<TModernButton>(shown, "generate"));
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(ErrorText(shown), QStringLiteral("getrandom failed"));
        EXPECT_TRUE(PasswordText(shown) == QStringLiteral("old secret"));
        PressKey(shown, Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowEntryDialog(&Owner(), entry, {}, false));
}

// Covers saving and cancelling, since the inputs have to be emptied on both paths. The texts are
// recorded by signal handlers because the editors cannot be read after the dialog has returned.
TEST_F(EntryDialog, SecretInputsAreEmptiedWhateverTheOutcome)
{
    for (bool save : {true, false}) {
        TVaultEntry entry = SampleEntry();
        // The last text each secret input showed: empty once the dialog has cleared it.
        QStringList lastTexts(3);
        OnNextDialog([&lastTexts, save](TThemedDialog& shown) {
            QLineEdit* password = Input(shown, "password")->Edit();
            QLineEdit* username = Input(shown, "username")->Edit();
            QPlainTextEdit* notes = Input(shown, "notes")->Memo();
            QObject::connect(password, &QLineEdit::textChanged, [&lastTexts](const QString& t) { lastTexts[0] = t; });
            QObject::connect(username, &QLineEdit::textChanged, [&lastTexts](const QString& t) { lastTexts[1] = t; });
            // QPlainTextEdit's signal carries no text, unlike that of QLineEdit, so the handler
            // reads it from the editor.
            QObject::connect(notes, &QPlainTextEdit::textChanged,
                             [&lastTexts, notes] { lastTexts[2] = notes->toPlainText(); });
            for (QWidget* editor : std::initializer_list<QWidget*>{password, username, notes}) {
                FocusOn(*editor);
                TypeText(shown, QStringLiteral("x"));
            }
            // Typing "x" must have reached all three recorders. Only then do empty texts at the
            // end show that the dialog cleared the inputs.
            EXPECT_FALSE(lastTexts.contains(QString()));
            if (save) {
                ClickOn(*shown.PrimaryButton());
            } else {
                PressKey(shown, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(ShowEntryDialog(&Owner(), entry, {}, false), save);
        EXPECT_EQ(lastTexts, QStringList(3)) << "saved " << save;
    }
}

// Uses no fixture because it needs no window. Whole days count from the start date and the time of
// day is the fraction: two days after it at noon is 2.5, and 18:00 adds 0.75. These fractions are
// exact in binary, so EXPECT_EQ can compare the doubles directly.
TEST(EntryDialogClock, DayCountStartsAt18991230LocalTime)
{
    EXPECT_EQ(LocalDayCount(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(LocalDayCount(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_EQ(LocalDayCount(QDateTime(QDate(2024, 2, 29), QTime(18, 0))), 45351.75);
}

}  // namespace
