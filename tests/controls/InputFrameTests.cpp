// TInputFrame: editor kinds, layout, reveal zone, cursors, focus ring, colours and secrets.
#include "ControlsTestSupport.h"

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

using InputFrame = ControlsTest;

// Frames lay out their editor on resize, which Qt delivers once the form is shown.
TInputFrame* MakeFrame(QWidget& parent, int glyph, bool reveal, bool multiLine, int width = 300)
{
    // The parent widget owns the frame, so a test deletes it by hand only where its destruction is
    // what is being checked.
    auto* frame = new TInputFrame(&parent, glyph, reveal, multiLine);
    // A single-line frame keeps the height its constructor gave it. A multi-line one gets 120, the
    // height that the memo geometry checks count with.
    frame->setGeometry(10, 10, width, multiLine ? 120 : frame->height());
    return frame;
}

TEST_F(InputFrame, PasswordFrameHostsAMaskedEditBoxLaidOutBetweenIconAndEye)
{
    TInputFrame* frame = MakeFrame(Form(), glKey, true, false);
    ShowForm();
    // ASSERT ends the test here on a null pointer, because the lines below dereference the edit
    // box.
    ASSERT_NE(frame->Edit(), nullptr);
    EXPECT_EQ(frame->Memo(), nullptr);
    // The height is compared in scaled pixels, while the checks below use bare numbers; they agree
    // only at scale one, where Scale(42) is 42.
    EXPECT_EQ(frame->height(), Scale(42));
    EXPECT_TRUE(frame->CanReveal());
    EXPECT_FALSE(frame->Revealed());
    EXPECT_EQ(frame->Edit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(frame->Edit()->hasFrame());

    const QRect edit = frame->Edit()->geometry();
    // 14 is the side inset and 26 the extra room taken by a glyph, so the box starts at x 40.
    EXPECT_EQ(edit.left(), 14 + 26);
    // On the right the eye takes 30 on top of the inset: 300 - 40 - 44 leaves 216.
    EXPECT_EQ(edit.width(), 300 - 40 - (14 + 30));
    EXPECT_EQ(edit.top(), (42 - edit.height()) / 2);

    // A new edit height re-centres the box.
    frame->Edit()->resize(edit.width(), 30);
    // The frame itself is not resized here, so it has to react to the resize of its child: 42 - 30
    // leaves 12, which puts the box at y 6.
    EXPECT_EQ(frame->Edit()->y(), (42 - 30) / 2);
}

TEST_F(InputFrame, PlainFrameUsesTheInsetsOnly)
{
    TInputFrame* frame = MakeFrame(Form(), 0, false, false);
    ShowForm();
    EXPECT_EQ(frame->Edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(frame->Edit()->x(), 14);
    // With neither glyph nor eye only the two insets of 14 are taken off, which leaves 272.
    EXPECT_EQ(frame->Edit()->width(), 300 - 28);

    // Taking the insets from 20 would give -8; the layout has to stop at a width of 10 instead.
    frame->resize(20, frame->height());
    EXPECT_EQ(frame->Edit()->width(), 10);
}

TEST_F(InputFrame, MultiLineFrameHasAMemoAndNoEye)
{
    // Reveal is asked for, but a multi-line frame has to drop the request.
    TInputFrame* frame = MakeFrame(Form(), glNote, true, true);
    auto* elsewhere = MakeFrame(Form(), 0, false, false);
    elsewhere->move(10, 200);
    ShowForm();
    // The focus is parked in the other frame, so that the memo can only have it later because of
    // the press.
    elsewhere->FocusEditor();
    ASSERT_NE(frame->Memo(), nullptr);
    EXPECT_EQ(frame->Edit(), nullptr);
    EXPECT_FALSE(frame->CanReveal());
    EXPECT_EQ(frame->Memo()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(frame->Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(frame->Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // With no eye only the plain inset is taken off on the right: 300 - 40 - 14 gives a width of
    // 246. Margins of 10 above and below leave 100 of the 120.
    EXPECT_EQ(frame->Memo()->geometry(), QRect(14 + 26, 10, 300 - 40 - 14, 120 - 20));

    // The right end is no eye zone: a press there focuses the memo and reveals nothing.
    SendMouse(*frame, QEvent::MouseButtonPress, QPoint(295, 60), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(frame->Revealed());
    EXPECT_TRUE(frame->Memo()->hasFocus());
    EXPECT_TRUE(frame->Focused());
    EXPECT_PIXEL(*frame, 150, 0, Palette.Accent);

    // 30 - 54 and 15 - 20 are both negative, so width and height are each held at 10.
    frame->resize(30, 15);
    EXPECT_EQ(frame->Memo()->geometry().size(), QSize(10, 10));
}

TEST_F(InputFrame, TabLeavesTheMemoBothWaysAndTypesNoTabCharacter)
{
    // Qt's default tab order is the order of creation, so these three have to be made in this
    // sequence. The moves below only place them on the form.
    auto* before = MakeFrame(Form(), 0, false, false);
    TInputFrame* notes = MakeFrame(Form(), glNote, false, true);
    auto* after = MakeFrame(Form(), 0, false, false);
    notes->move(10, 60);
    after->move(10, 200);
    ShowForm();
    notes->SetText("line");

    notes->FocusEditor();
    // The key goes to the memo, which holds the focus on behalf of the frame. By default a
    // QPlainTextEdit would insert a tab character here.
    QTest::keyClick(notes->Memo(), Qt::Key_Tab);
    EXPECT_TRUE(after->Edit()->hasFocus());
    EXPECT_FALSE(notes->Focused());

    // The first Tab moved the focus on, so it is brought back before the other direction is tried.
    notes->FocusEditor();
    QTest::keyClick(notes->Memo(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->Edit()->hasFocus());
    EXPECT_EQ(notes->Text(), "line");
}

TEST_F(InputFrame, MemoScrollBarIsDarkInTheDarkTheme)
{
    TInputFrame* notes = MakeFrame(Form(), glNote, false, true);
    ShowForm();
    // Forty lines do not fit into the memo's 100 pixels, which brings up the as-needed scroll bar
    // once the pending events have run.
    notes->SetText(QString("line\n").repeated(40));
    QApplication::processEvents();
    QScrollBar* bar = notes->Memo()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage image = bar->grab().toImage();
    // Groove, handle and buttons are dark (only the small arrows are drawn in a light grey): no
    // channel reaches half brightness in at least nine pixels of ten.
    int lightPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // The brightest channel decides, so a strong colour counts as light too: (0, 0, 200)
            // is counted, (120, 120, 120) is not.
            lightPixels += std::max({colour.red(), colour.green(), colour.blue()}) >= 128 ? 1 : 0;
        }
    }
    // Multiplying instead of dividing keeps this in whole numbers: of 1000 pixels, 99 light ones
    // pass (990 < 1000) and 100 fail.
    EXPECT_LT(lightPixels * 10, image.width() * image.height());
}

TEST_F(InputFrame, EyeZoneTogglesTheEchoAndTheGlyphAndElsewhereFocusesTheEdit)
{
    TInputFrame* frame = MakeFrame(Form(), glKey, true, false);
    auto* elsewhere = MakeFrame(Form(), 0, false, false);
    elsewhere->move(10, 100);
    ShowForm();
    elsewhere->FocusEditor();
    // The glyph starts 10 pixels into the 40 pixel zone at the right end and is centred in the
    // height: x 270, y 12, 18 pixels square.
    const QRect eyeBox(300 - 40 + 10, (42 - 18) / 2, 18, 18);
    // Taken while another frame has the focus. The comparison for equality further down needs the
    // same focus state, or the images could differ by more than the glyph.
    const QImage maskedEye = frame->grab(eyeBox).toImage();

    // x 260 tests the left border of the zone, 10 pixels before the glyph begins.
    SendMouse(*frame, QEvent::MouseButtonPress, QPoint(300 - 40, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(frame->Revealed());
    EXPECT_EQ(frame->Edit()->echoMode(), QLineEdit::Normal);
    EXPECT_NE(frame->grab(eyeBox).toImage(), maskedEye);  // eye-off now
    // Toggling the eye must not pull the focus into the box.
    EXPECT_FALSE(frame->Edit()->hasFocus());

    // This tests the other end of the zone, the last column of the frame, and shows that the right
    // button toggles as well.
    SendMouse(*frame, QEvent::MouseButtonPress, QPoint(299, 20), Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(frame->Revealed());
    EXPECT_EQ(frame->Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame->grab(eyeBox).toImage(), maskedEye);

    // x 5 is on the frame itself, left of the edit box that begins at 40, so the frame has to hand
    // the focus on to its editor.
    SendMouse(*frame, QEvent::MouseButtonPress, QPoint(5, 20), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(frame->Revealed());
    EXPECT_TRUE(frame->Edit()->hasFocus());
}

TEST_F(InputFrame, CursorIsAHandOverTheEyeAndAnIBeamElsewhere)
{
    TInputFrame* frame = MakeFrame(Form(), 0, true, false);
    EXPECT_EQ(frame->cursor().shape(), Qt::IBeamCursor);
    SendMouse(*frame, QEvent::MouseMove, QPoint(290, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(frame->cursor().shape(), Qt::PointingHandCursor);
    // Moving back out of the zone has to undo the hand; a cursor set only on the way in would
    // stick.
    SendMouse(*frame, QEvent::MouseMove, QPoint(200, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(frame->cursor().shape(), Qt::IBeamCursor);

    TInputFrame* plain = MakeFrame(Form(), 0, false, false);
    SendMouse(*plain, QEvent::MouseMove, QPoint(299, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(plain->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(InputFrame, FocusedEditorLightsTheAccentRing)
{
    TInputFrame* frame = MakeFrame(Form(), 0, false, false);
    TInputFrame* other = MakeFrame(Form(), 0, false, false);
    other->move(10, 100);
    ShowForm();
    other->FocusEditor();
    EXPECT_PIXEL(*frame, 150, 0, Palette.Border);
    // Row 1 tells the two states apart by thickness: the resting border is one pixel and row 1 is
    // already fill, while the focus ring covers rows 0 and 1.
    EXPECT_PIXEL(*frame, 150, 1, Palette.InputFill);

    frame->FocusEditor();
    EXPECT_TRUE(frame->Focused());
    EXPECT_PIXEL(*frame, 150, 0, Palette.Accent);
    EXPECT_PIXEL(*frame, 150, 1, Palette.Accent);

    other->FocusEditor();
    EXPECT_FALSE(frame->Focused());
    EXPECT_TRUE(other->Focused());
    EXPECT_PIXEL(*frame, 150, 0, Palette.Border);
}

TEST_F(InputFrame, EditorColoursFollowTheThemeOnEveryPaint)
{
    TInputFrame* frame = MakeFrame(Form(), 0, false, false);
    TInputFrame* memo = MakeFrame(Form(), 0, false, true);
    // Both frames exist before either palette is loaded here, so colours taken over only in the
    // constructor would fail in one of the two rounds.
    for (const bool dark : {false, true}) {
        LoadPalette(dark);
        // grab() paints a widget even if it was never shown, and this is the paint that the editor
        // colours have to follow.
        frame->grab();
        memo->grab();
        for (QWidget* editor : {static_cast<QWidget*>(frame->Edit()), static_cast<QWidget*>(memo->Memo())}) {
            EXPECT_EQ(Rgb(FromQColor(editor->palette().color(QPalette::Base))), Rgb(Palette.InputFill));
            EXPECT_EQ(Rgb(FromQColor(editor->palette().color(QPalette::Text))), Rgb(Palette.Text));
        }
        // x 6 lies between the border and the editor at 14, so this is fill drawn by the frame; it
        // has to match the editor's base colour or the box would stand out.
        EXPECT_PIXEL(*frame, 6, 20, Palette.InputFill);
    }
}

TEST_F(InputFrame, TextGoesToWhicheverEditorExists)
{
    TInputFrame* edit = MakeFrame(Form(), 0, false, false);
    TInputFrame* memo = MakeFrame(Form(), 0, false, true);
    edit->SetText(QStringLiteral("line"));
    memo->SetText(QStringLiteral("first\nsecond"));
    EXPECT_EQ(edit->Edit()->text(), QStringLiteral("line"));
    // The break has to come back as a newline, not as the paragraph separator that Qt uses inside
    // a text document.
    EXPECT_EQ(memo->Text(), QStringLiteral("first\nsecond"));
    edit->Clear();
    memo->Clear();
    EXPECT_TRUE(edit->Text().isEmpty());
    EXPECT_TRUE(memo->Text().isEmpty());
}

TEST_F(InputFrame, TypedPasswordReadsBackAsUtf8SecretAndClearEmptiesTheBox)
{
    TInputFrame* frame = MakeFrame(Form(), glKey, true, false);
    ShowForm();
    frame->FocusEditor();
    QTest::keyClicks(frame->Edit(), QStringLiteral("p"));
    // The umlaut is sent as a key event with its text spelled out. It is one character but two
    // bytes in UTF-8, so the nine typed characters make a secret of ten bytes.
    QTest::sendKeyEvent(QTest::Click, frame->Edit(), Qt::Key_Adiaeresis, QString::fromUtf8("\xC3\xA4"), Qt::NoModifier);
    QTest::keyClicks(frame->Edit(), QStringLiteral("ss w0rd"));
    const TSecretString secret = frame->SecretText();
    EXPECT_TRUE(secret == TSecretString("p\xC3\xA4ss w0rd"));

    frame->Clear();
    EXPECT_TRUE(frame->Text().isEmpty());
    EXPECT_TRUE(frame->SecretText().empty());
    // An undo step left behind could bring the typed text back into the emptied box.
    EXPECT_FALSE(frame->Edit()->isUndoAvailable());

    // The literal is split because a hex escape takes in every hex digit that follows: with the 1
    // attached, \xAC1 would be read as one value too large for a char.
    frame->SetSecretText("\xE2\x82\xAC"
                         "1");
    EXPECT_EQ(frame->Text(), QString::fromUtf8("\xE2\x82\xAC"
                                               "1"));
}

// Whether every character of the text reads as zero.
bool AllZero(const QString& text)
{
    // An empty text gives true as well, so a caller has to check the size first.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() == 0; });
}

// The edit box's text and the copy its layout draws are overwritten where they live, not only let
// go of: texts that share them (as the box's text() does) read as zeros afterwards.
TEST_F(InputFrame, PasswordBuffersAreOverwrittenBeforeTheyAreLetGo)
{
    struct TCase {
        const char* Name;
        // Decides what displayText() holds: mask characters while false, the secret itself while
        // true.
        bool Revealed;
        // A plain function pointer, so the lambdas in the table capture nothing and get the frame
        // as their argument.
        void (*LetGo)(TInputFrame*);
    };
    const TCase cases[] = {
        {"Clear, masked", false, [](TInputFrame* frame) { frame->Clear(); }},
        {"Clear, shown in clear", true, [](TInputFrame* frame) { frame->Clear(); }},
        {"replaced, shown in clear", true, [](TInputFrame* frame) { frame->SetSecretText("other"); }},
        {"destroyed, shown in clear", true, [](TInputFrame* frame) { delete frame; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputFrame* frame = MakeFrame(Form(), glKey, true, false);
        ShowForm();
        frame->SetSecretText("distinctive secret");
        frame->SetRevealed(c.Revealed);
        // Both copies are const so that nothing here detaches them. A non-const access would give
        // them a buffer of their own, which still holds the old characters after the overwrite.
        const QString text = frame->Edit()->text();
        const QString shown = frame->Edit()->displayText();
        ASSERT_EQ(text.size(), 18);
        ASSERT_EQ(shown.size(), 18);
        // The last case deletes the frame, so from here on only the two copies may be used.
        c.LetGo(frame);
        EXPECT_TRUE(AllZero(text));
        EXPECT_TRUE(AllZero(shown));
    }
}

// Only a password box overwrites, and only its own copy: the texts its owner gave it, or read
// back from any box, stay as they were; a literal in read-only memory is never written to.
TEST_F(InputFrame, TextsGivenOrReadBackAreLeftAlone)
{
    for (const bool password : {true, false}) {
        SCOPED_TRACE(password ? "password box" : "plain box");
        // Asking for reveal is what makes this a password box.
        TInputFrame* frame = MakeFrame(Form(), 0, password, false);
        // Built at run time, so its characters are in ordinary writable memory that the box may
        // share. An overwrite in place would then show up in this string too.
        const QString given = QString::fromUtf8("given text");
        frame->SetText(given);
        frame->Clear();
        EXPECT_EQ(given, QStringLiteral("given text"));
        // No check follows, because getting through the delete is the test: a write to the
        // literal's data would crash where that memory is protected.
        frame->SetText(QStringLiteral("literal"));
        delete frame;
    }
    // A plain box's text read back outlives the box (a name from the rename dialog).
    TInputFrame* plain = MakeFrame(Form(), 0, false, false);
    plain->SetText(QString::fromUtf8("category"));
    const QString readBack = plain->Text();
    delete plain;
    EXPECT_EQ(readBack, QStringLiteral("category"));
}

// A text longer than the editor holds is shown cut and read-only, and says so; a text that fits
// gives the editor back as it was.
TEST_F(InputFrame, TooLongTextIsShownCutAndReadOnly)
{
    struct TCase {
        const char* Name;
        bool MultiLine;
        // The state chosen by the owner of the editor. The frame has to return to this value, not
        // simply to false, once the text fits again.
        bool ReadOnlyBefore;
        // The longest text the editor takes whole; 32767 is the default maximum length of a
        // QLineEdit.
        qsizetype Room;
    };
    const TCase cases[] = {
        {"edit box", false, false, 32767},
        {"read-only edit box", false, true, 32767},
        {"memo", true, false, TInputFrame::MaxMemoLength},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInputFrame* frame = MakeFrame(Form(), 0, false, c.MultiLine);
        // Asks the editor that exists, since the other pointer is null, and reads its state anew
        // at each call.
        const auto readOnly = [&] { return c.MultiLine ? frame->Memo()->isReadOnly() : frame->Edit()->isReadOnly(); };
        if (c.ReadOnlyBefore) {
            frame->Edit()->setReadOnly(true);
        }

        // A text of exactly Room characters still counts as fitting.
        frame->SetText(QString(c.Room, QLatin1Char('x')));
        EXPECT_FALSE(frame->HoldsCutText());
        EXPECT_EQ(readOnly(), c.ReadOnlyBefore);

        // One character more is cut: of 32768 the edit box keeps 32767. Each step uses a letter of
        // its own, so text left from the step before cannot pass for the new one.
        frame->SetText(QString(c.Room + 1, QLatin1Char('y')));
        EXPECT_TRUE(frame->HoldsCutText());
        EXPECT_TRUE(readOnly());
        EXPECT_EQ(frame->Text(), QString(c.Room, QLatin1Char('y')));

        frame->SetText(QStringLiteral("short"));
        EXPECT_FALSE(frame->HoldsCutText());
        EXPECT_EQ(readOnly(), c.ReadOnlyBefore);

        // Cut once more, so that Clear() starts from the forced read-only state and has to lift it
        // by itself.
        frame->SetText(QString(c.Room * 2, QLatin1Char('z')));
        frame->Clear();
        EXPECT_FALSE(frame->HoldsCutText());
        EXPECT_EQ(readOnly(), c.ReadOnlyBefore);
    }
}

TEST_F(InputFrame, MemoSecretTextKeepsLineBreaks)
{
    TInputFrame* memo = MakeFrame(Form(), 0, false, true);
    memo->SetText(QStringLiteral("a\nb"));
    EXPECT_TRUE(memo->SecretText() == TSecretString("a\nb"));
}

}  // namespace
