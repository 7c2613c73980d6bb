/*
 * Runs the program's entry sequence inside the test process, with the cryptographic primitives
 * passed in as replaceable functions. A test takes the real set, breaks one function and expects
 * an error box, exit code 1 and no main form; with the real set the form opens and closing it
 * gives 0. The sequence blocks in its own event loop while a box or form is open, so each test
 * sets a timer beforehand that acts from within that loop. All tests share one QApplication.
 */
#include "app/StartUp.h"

#include "app/CommandLine.h"
#include "platform/SingleInstance.h"

#include "mainwindow/MainForm.h"

#include <QApplication>
#include <QLocalServer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

const char* const ClosingSentence = "The program will not start, to protect your data.";

// Counts only visible main forms, so a form that is built but not shown does not count as an
// opened window.
int FormCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TMainForm*>(widget) != nullptr && widget->isVisible()) {
            ++count;
        }
    }
    return count;
}

// Answers the next modal message box: records what it showed and presses its only button.
struct TBoxAnswer {
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int ButtonCount = 0;
    // Stays at -1 until a box is answered, so the tests that expect 0 also fail when no box
    // appeared.
    int FormsWhileShown = -1;

    void Arm()
    {
        // The timer fires once an event loop runs, so Arm must come before the blocking call. The
        // callback holds this object's address; the object has to stay alive until the box is
        // answered.
        QTimer::singleShot(0, [this] { Answer(); });
    }

    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // The loop may be running before the box is up, so this looks again every 10 ms until
            // a modal message box is there.
            QTimer::singleShot(10, [this] { Answer(); });
            return;
        }
        Text = box->text();
        Icon = box->icon();
        ButtonCount = static_cast<int>(box->buttons().size());
        FormsWhileShown = FormCount();
        // The click ends the box's own loop and lets the blocked call go on, so everything is
        // recorded before it.
        box->button(QMessageBox::Ok)->click();
    }
};

class StartUpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The main form reads its settings; keep it away from the real home folder.
        static QTemporaryDir dataHome;
        // Set before the application and any form exist. The folder object is static so that it
        // lasts beyond this function, for all tests of the suite.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        // QApplication keeps a reference to argc and the argv pointer, so both must live as long
        // as it does; as plain locals they would be gone when this function returns.
        static int argc = 1;
        static char name[] = "kh_test_app";
        static char* argv[] = {name, nullptr};
        QApplication::setApplicationName("Keyhollow");
        app = new QApplication(argc, argv);
    }
    // Freed after the last test: left to the exit, it leaves fontconfig's caches to the leak checker.
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    static inline QApplication* app = nullptr;
};

TEST_F(StartUpTest, FailureMessageJoinsLabelAndSentenceWithCrLf)
{
    EXPECT_EQ(SelfTestFailureMessage("HMAC-SHA256 RFC 4231 #2"),
              std::string("Cryptographic self-test failed: HMAC-SHA256 RFC 4231 #2\r\n") + ClosingSentence);
}

TEST_F(StartUpTest, RealPrimitivesPass)
{
    // The baseline for the tests below: the unchanged set passes, so a failure there comes from
    // the function that was replaced.
    EXPECT_FALSE(CheckPrimitivesBeforeStart(TSelfTestPrimitives::Real()).has_value());
}

TEST_F(StartUpTest, FailedCheckShowsErrorBoxAndExitsWithOneWithoutWindow)
{
    TSelfTestPrimitives broken = TSelfTestPrimitives::Real();
    // Gives the same value-initialised digest for every input, so the comparison with the known
    // digest of the empty string fails.
    broken.SHA256OfString = [](std::string_view) { return TSHA256Digest{}; };

    TBoxAnswer answer;
    answer.Arm();
    EXPECT_EQ(RunEntrySequence(*app, broken), 1);

    EXPECT_EQ(answer.Text.toStdString(), SelfTestFailureMessage("SHA-256 empty"));
    EXPECT_EQ(answer.Icon, QMessageBox::Critical);
    EXPECT_EQ(answer.ButtonCount, 1);
    EXPECT_EQ(answer.FormsWhileShown, 0);
    EXPECT_EQ(FormCount(), 0);
}

TEST_F(StartUpTest, RandomSourceErrorIsReportedAsRandomCheckFailure)
{
    TSelfTestPrimitives broken = TSelfTestPrimitives::Real();
    broken.RandomBytes = [](std::int32_t) -> TBytes { throw EVaultRandomError("getrandom failed"); };

    // Asks the check alone first, to see the exact message, then runs the whole sequence. The
    // replaced function throws on every call, so both meet the same failure. The exception's text
    // ends up in parentheses after the name of the check.
    const auto message = CheckPrimitivesBeforeStart(broken);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message, SelfTestFailureMessage("Random generator (getrandom failed)"));

    TBoxAnswer answer;
    answer.Arm();
    EXPECT_EQ(RunEntrySequence(*app, broken), 1);
    EXPECT_EQ(answer.FormsWhileShown, 0);
}

// Whatever a primitive throws ends the start in the error box with exit code 1, never in an
// abort through an uncaught exception.
TEST_F(StartUpTest, UnexpectedExceptionFromTheSelfTestIsReportedInTheErrorBox)
{
    TSelfTestPrimitives throwsError = TSelfTestPrimitives::Real();
    throwsError.AES256CTR = [](std::span<const std::uint8_t>, std::span<const std::uint8_t>, std::span<std::uint8_t>) {
        throw std::runtime_error("AES-256 needs a 32 byte key");
    };
    TSelfTestPrimitives throwsAnything = TSelfTestPrimitives::Real();
    throwsAnything.HMACSHA256 = [](std::span<const std::uint8_t>, std::span<const std::uint8_t>) -> TSHA256Digest {
        // An int has no what() to quote, so the message falls back to "unexpected error". A
        // handler for std::exception alone would let this one through.
        throw 42;
    };
    const std::pair<const TSelfTestPrimitives*, std::string> cases[] = {
        {&throwsError, "AES-256 FIPS-197 (AES-256 needs a 32 byte key)"},
        {&throwsAnything, "HMAC-SHA256 RFC 4231 #2 (unexpected error)"},
    };
    for (const auto& [primitives, label] : cases) {
        // A fresh answer for each case, so values recorded from the previous box cannot satisfy
        // the checks.
        TBoxAnswer answer;
        answer.Arm();
        EXPECT_EQ(RunEntrySequence(*app, *primitives), 1);
        EXPECT_EQ(answer.Text.toStdString(), SelfTestFailureMessage(label));
        EXPECT_EQ(answer.Icon, QMessageBox::Critical);
        EXPECT_EQ(answer.FormsWhileShown, 0);
    }
}

TEST_F(StartUpTest, PassingSelfTestOpensMainFormAndExitsWithZeroWhenItCloses)
{
    QSize size;
    QSize minimum;
    QString caption;
    // Runs once, without the retry TBoxAnswer has, so the form must already be visible when the
    // loop first handles timers. Closing it as the last window ends the loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TMainForm*>(widget); form != nullptr && form->isVisible()) {
                // Read while the form is open; the checks come after RunEntrySequence has
                // returned.
                size = form->size();
                minimum = form->minimumSize();
                caption = form->windowTitle();
                form->close();
            }
        }
    });
    EXPECT_EQ(RunEntrySequence(*app, TSelfTestPrimitives::Real()), 0);
    EXPECT_EQ(caption, "Keyhollow");
    EXPECT_EQ(size, QSize(1120, 700));
    EXPECT_EQ(minimum, QSize(900, 560));
}

TEST_F(StartUpTest, ARunningInstanceThatDoesNotAnswerIsReportedAndNoWindowOpens)
{
    QTemporaryDir runtime;
    // Set before the socket name is asked for, so that the stuck server and the starting program
    // see the same temporary runtime folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // The running instance accepts the connection (the system does, while it is stuck) and never answers.
    QLocalServer stuck;
    ASSERT_TRUE(stuck.listen(InstanceSocketName()));

    TBoxAnswer answer;
    answer.Arm();
    EXPECT_EQ(RunFirstOrHandOver(*app, ParseCommandLine({"vault.khw"}), TSelfTestPrimitives::Real()), 1);
    // The other tests of the suite run in the same process and must not see this folder, which is
    // deleted at the end of the test.
    qunsetenv("XDG_RUNTIME_DIR");

    EXPECT_EQ(answer.Text.toStdString(), NoAnswerMessage());
    EXPECT_EQ(answer.Icon, QMessageBox::Critical);
    EXPECT_EQ(answer.FormsWhileShown, 0);
    EXPECT_EQ(FormCount(), 0);
    EXPECT_TRUE(stuck.isListening());
}

}  // namespace
