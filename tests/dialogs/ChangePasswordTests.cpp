// The change-master-password dialog: its rules in order, the strength bar and the outputs.
#include "DialogTestSupport.h"

#include <QLineEdit>
#include <QTest>

#include <string>

namespace {

using ChangePassword = DialogTest;

// Nine and ten letters outside ASCII (two UTF-8 bytes each) and one outside the basic plane.
const QString NineAccented = QStringLiteral("éééééàààà");
// Ten characters in twenty UTF-8 bytes, exactly the shortest new password the dialog accepts.
const QString TenAccented = QStringLiteral("éééééààààà");

// What a user enters into the three inputs; Fill types the members in this order.
struct TTyped {
    QString Current;
    QString New;
    QString Confirm;
};

// Replaces the content of each input through key events, so the dialog sees the same signals as
// with a user. The fatal assertion leaves only this function; the calling action carries on after
// it.
void Fill(TThemedDialog& shown, const TTyped& typed)
{
    for (const auto& [name, text] :
         {std::pair{"current", typed.Current}, std::pair{"new", typed.New}, std::pair{"confirm", typed.Confirm}}) {
        auto* input = Child<TInputFrame>(shown, name);
        ASSERT_NE(input, nullptr);
        FocusOn(*input->Edit());
        input->Edit()->selectAll();
        // Typing an empty text would send no key and leave the selected old content in place, so
        // it is deleted instead.
        if (text.isEmpty()) {
            PressKey(shown, Qt::Key_Delete);
        } else {
            TypeText(shown, text);
        }
    }
}

std::string Utf8(const TSecretString& text)
{
    return std::string(text.data(), text.size());
}

TEST_F(ChangePassword, LaysOutThreeMaskedInputsAndTheStrengthBar)
{
    OnNextDialog([](TThemedDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Change master password"));
        EXPECT_EQ(shown.size(), QSize(440, 410));
        const struct {
            const char* Name;
            int Y;
            int Glyph;
            const char* Placeholder;
        } inputs[] = {{"current", 90, glLock, "Current password"},
                      {"new", 150, glKey, "New password"},
                      {"confirm", 230, glCheck, "Confirm new password"}};
        for (const auto& expected : inputs) {
            auto* input = Child<TInputFrame>(shown, expected.Name);
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input->geometry(), QRect(24, expected.Y, 392, 44)) << expected.Name;
            EXPECT_EQ(input->Glyph(), expected.Glyph) << expected.Name;
            EXPECT_TRUE(input->CanReveal()) << expected.Name;
            EXPECT_EQ(input->Edit()->echoMode(), QLineEdit::Password) << expected.Name;
            EXPECT_EQ(input->Edit()->placeholderText(), QLatin1String(expected.Placeholder));
        }
        auto* strength = Child<TStrengthBar>(shown, "strength");
        ASSERT_NE(strength, nullptr);
        EXPECT_EQ(strength->geometry(), QRect(26, 200, 390, 20));
        EXPECT_EQ(Child<TTextLabel>(shown, "error")->geometry(), QRect(24, 284, 392, 22));
        EXPECT_EQ(shown.PrimaryButton()->Caption(), QStringLiteral("Change password"));
        // The first input has the focus as the dialog opens, without any click or Tab.
        EXPECT_TRUE(Child<TInputFrame>(shown, "current")->Edit()->hasFocus());
        // Escape ends the modal loop. Without it the Show call below would not return until the
        // watchdog closed the dialog.
        PressKey(shown, Qt::Key_Escape);
    });
    TSecretString current;
    TSecretString next;
    EXPECT_FALSE(ShowChangePasswordDialog(&Owner(), current, next));
}

// Return on the empty form first raises an error. The same eight letters are then typed into
// "confirm", which must change nothing, and into "new", which must set the score and remove the
// message.
TEST_F(ChangePassword, OnlyTheNewPasswordFeedsTheStrengthBarAndClearsTheError)
{
    OnNextDialog([](TThemedDialog& shown) {
        auto* strength = Child<TStrengthBar>(shown, "strength");
        ASSERT_NE(strength, nullptr);
        PressKey(shown, Qt::Key_Return);
        EXPECT_EQ(ErrorText(shown), QStringLiteral("Enter your current password."));

        FocusOn(*Child<TInputFrame>(shown, "confirm")->Edit());
        TypeText(shown, QStringLiteral("abcdefgh"));
        // -1 is the score while the "new" input is still empty, so it shows that "confirm" did not
        // reach the bar.
        EXPECT_EQ(strength->Score(), -1);
        EXPECT_EQ(ErrorText(shown), QStringLiteral("Enter your current password."));

        FocusOn(*Child<TInputFrame>(shown, "new")->Edit());
        TypeText(shown, QStringLiteral("abcdefgh"));
        EXPECT_EQ(strength->Score(), 1);
        EXPECT_EQ(ErrorText(shown), QString());
        PressKey(shown, Qt::Key_Escape);
    });
    TSecretString current;
    TSecretString next;
    EXPECT_FALSE(ShowChangePasswordDialog(&Owner(), current, next));
}

// Each case breaks one rule while passing those before it. The first also breaks the match rule
// ("x" as confirmation), yet only the message about the current password may appear. The last
// differs in letter case alone, so the comparison must be case-sensitive.
TEST_F(ChangePassword, RulesApplyInOrderAndMoveTheFocus)
{
    struct TCase {
        TTyped Typed;
        const char* Message;
        const char* Focus;
    };
    const TCase cases[] = {
        {{QString(), QStringLiteral("long enough pw"), QStringLiteral("x")}, "Enter your current password.", "current"},
        {{QStringLiteral("old"), QStringLiteral("123456789"), QStringLiteral("123456789")},
         "The new password needs at least 10 characters.",
         "new"},
        // Nine letters outside ASCII are 18 bytes but still nine characters.
        {{QStringLiteral("old"), NineAccented, NineAccented}, "The new password needs at least 10 characters.", "new"},
        {{QStringLiteral("old"), QStringLiteral("Correct Horse"), QStringLiteral("correct horse")},
         "The new passwords do not match.",
         "confirm"},
    };
    for (const TCase& c : cases) {
        // Capturing the case by reference works because the action runs inside the Show call of
        // the same loop round.
        OnNextDialog([&c](TThemedDialog& shown) {
            Fill(shown, c.Typed);
            ClickOn(*shown.PrimaryButton());
            EXPECT_TRUE(shown.isVisible());
            EXPECT_EQ(ErrorText(shown), QLatin1String(c.Message));
            EXPECT_TRUE(Child<TInputFrame>(shown, c.Focus)->Edit()->hasFocus()) << c.Focus;
            ClickOn(*shown.CancelButton());
        });
        // The outputs start out filled, so finding them empty afterwards proves that a cancelled
        // dialog clears them rather than leaving them alone.
        TSecretString current("stale");
        TSecretString next("stale");
        EXPECT_FALSE(ShowChangePasswordDialog(&Owner(), current, next));
        EXPECT_TRUE(current.empty());
        EXPECT_TRUE(next.empty());
    }
}

TEST_F(ChangePassword, AcceptedPasswordsComeBackAsTypedAndTheInputsAreClearedFirst)
{
    // Ten characters: nine outside ASCII plus one outside the basic plane (a surrogate pair).
    const QString newPassword = NineAccented + QString::fromUcs4(U"\U0001F511");
    // QString counts UTF-16 units: nine letters plus a surrogate pair make 11, though the text has
    // ten characters.
    ASSERT_EQ(newPassword.size(), 11);
    QStringList lastTexts(3);
    OnNextDialog([&](TThemedDialog& shown) {
        const char* names[] = {"current", "new", "confirm"};
        for (int i = 0; i < 3; ++i) {
            // The last text of each input is recorded outside the dialog, because the edits can no
            // longer be asked once the call has returned.
            QObject::connect(Child<TInputFrame>(shown, names[i])->Edit(), &QLineEdit::textChanged,
                             [&lastTexts, i](const QString& text) { lastTexts[i] = text; });
        }
        // The spaces around the current password must survive: trimming would change the password
        // itself.
        Fill(shown, {QStringLiteral(" old pw "), newPassword, newPassword});
        // Shows that the recorder works. Otherwise the later check for empty texts would also pass
        // if no signal had arrived.
        ASSERT_EQ(lastTexts[1], newPassword);
        PressKey(shown, Qt::Key_Return);
    });
    TSecretString current;
    TSecretString next;
    ASSERT_TRUE(ShowChangePasswordDialog(&Owner(), current, next));
    // Comparing inside EXPECT_TRUE keeps both passwords out of the failure output, which EXPECT_EQ
    // would print.
    EXPECT_TRUE(Utf8(current) == " old pw ") << "current password as typed";
    EXPECT_TRUE(Utf8(next) == newPassword.toStdString()) << "new password as typed";
    // Each edit box was emptied before the dialog went away.
    EXPECT_EQ(lastTexts, QStringList(3));

    // Ten characters outside ASCII are enough too.
    OnNextDialog([&](TThemedDialog& shown) {
        Fill(shown, {QStringLiteral("old"), TenAccented, TenAccented});
        PressKey(shown, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowChangePasswordDialog(&Owner(), current, next));
}

}  // namespace
