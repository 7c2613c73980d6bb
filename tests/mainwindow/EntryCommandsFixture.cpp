/*
 * Drives a real main window against a vault in a temporary data directory. OpenVaultWith writes
 * that vault through a separate TVault, then shows the window and unlocks it by typing into the
 * lock screen. A test queues its dialog answers with Expect before the command that blocks in the
 * dialog; a polling timer lets AnswerModal use them in order, and DialogsAsExpected reports
 * surprises and leftovers. Time is the fixture's own counter, moved by Tick, and opened URLs are
 * recorded instead of launched. Checks of the disk open the file anew, so they see what was saved
 * and not the window's memory.
 */
#include "EntryCommandsFixture.h"

#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "controls/ModernControls.h"
#include "controls/NavList.h"
#include "lockscreen/LockScreen.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace {

const char* const TestPassword = "entry commands test";
constexpr int ModalPollMilliseconds = 10;

}  // namespace

QString FromSecret(const TSecretString& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void EntryCommandsTest::SetUp()
{
    ASSERT_TRUE(dataHome.isValid());
    // Set before SettingsDir() is asked for or a window is built, so that data paths taken from
    // this variable lie in the temporary directory.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    SetScaleDpiForTesting(96);
    LoadPalette(true);
    QGuiApplication::clipboard()->clear();
    // Polls for modal dialogs: a dialog's exec() runs its own event loop, where this timer fires.
    modalWatch_.setInterval(ModalPollMilliseconds);
    QObject::connect(&modalWatch_, &QTimer::timeout, [this] { AnswerModal(); });
    modalWatch_.start();
}

void EntryCommandsTest::TearDown()
{
    // The window goes first, while the fixture members its callbacks capture still exist and the
    // watch can still reject a dialog that closing might raise.
    form.reset();
    modalWatch_.stop();
    QGuiApplication::clipboard()->clear();
    SetScaleDpiForTesting(0);
    LoadPalette(true);
}

void EntryCommandsTest::OpenVaultWith(const std::vector<TEntrySpec>& specs)
{
    QDir().mkpath(SettingsDir());
    {
        TVault vault;
        // Must precede CreateNew, which makes the key, for the low count to apply.
        vault.SetNewKeyIterations(MinIterations);
        vault.CreateNew(VaultFile().toStdString(), TestPassword);
        for (const TEntrySpec& spec : specs) {
            auto entry = std::make_unique<TVaultEntry>();
            entry->Title = spec.Title;
            entry->Username = spec.Username;
            entry->Password = spec.Password;
            entry->Url = spec.Url;
            entry->Category = spec.Category;
            vault.AddEntry(std::move(entry));
        }
        vault.Save();
    }
    form = std::make_unique<TMainForm>();
    form->SetTickSourceForTesting([this] { return now; });
    form->SetUrlOpenerForTesting([this](const QUrl& url) { openedUrls.push_back(url); });
    form->show();
    // A failed ASSERT leaves only this function; the calling test carries on, possibly with a
    // window that is still locked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    TLockScreen* screen = form->LockScreen();
    screen->PasswordBox()->SetText(TestPassword);
    QTest::keyClick(screen->PasswordBox()->Edit(), Qt::Key_Return);
    ASSERT_TRUE(form->Vault().IsOpen());
}

QStringList EntryCommandsTest::TitlesOnDisk() const
{
    TVault vault;
    vault.Open(VaultFile().toStdString(), TestPassword);
    QStringList titles;
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        titles << FromSecret(vault.Entries(i).Title);
    }
    titles.sort();
    return titles;
}

QByteArray EntryCommandsTest::FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The action has to end the dialog: each dialog is answered once, so one left open would keep its
// exec() from returning.
void EntryCommandsTest::Expect(const QString& caption, TDialogAction action)
{
    expected_.push_back({caption, std::move(action)});
}

::testing::AssertionResult EntryCommandsTest::DialogsAsExpected()
{
    // Checked first because an unexpected dialog leaves the queue untouched: if "A" is expected
    // and "B" comes, the message names "B" instead of saying that "A" was never shown.
    if (!unexpectedDialogs.isEmpty()) {
        return ::testing::AssertionFailure() << "unexpected dialogs: " << unexpectedDialogs.join(", ").toStdString();
    }
    if (!expected_.empty()) {
        return ::testing::AssertionFailure() << "dialog never shown: " << expected_.front().Caption.toStdString();
    }
    return ::testing::AssertionSuccess();
}

void EntryCommandsTest::AnswerModal()
{
    auto* dialog = qobject_cast<TThemedDialog*>(QApplication::activeModalWidget());
    // The timer keeps firing while a dialog is open; the "answered" property stops a later poll
    // from using up the next expectation on the same dialog.
    if (dialog == nullptr || !dialog->isVisible() || dialog->property("answered").toBool()) {
        return;
    }
    dialog->setProperty("answered", true);
    if (expected_.empty() || expected_.front().Caption != dialog->windowTitle()) {
        unexpectedDialogs << dialog->windowTitle();
        // Rejected so that the blocked command returns and the test can report the failure instead
        // of hanging.
        dialog->reject();
        return;
    }
    // Moved out before the pop destroys the queue's element, so the action may itself call Expect
    // while it runs.
    TDialogAction action = std::move(expected_.front().Action);
    expected_.pop_front();
    action(*dialog);
}

void EntryCommandsTest::SelectTitle(const QString& title)
{
    const auto& entries = form->EntryList()->Entries();
    for (int i = 0; i < int(entries.size()); ++i) {
        // The index is the position in the list as shown, so an entry filtered out is not found;
        // of equal titles the first is taken.
        if (FromSecret(entries[std::size_t(i)]->Title) == title) {
            form->EntryList()->SetItemIndex(i);
            return;
        }
    }
    FAIL() << "no listed entry " << title.toStdString();
}

void EntryCommandsTest::SelectNavKey(const QString& key)
{
    const auto& items = form->NavList()->Items();
    for (int i = 0; i < int(items.size()); ++i) {
        if (!items[std::size_t(i)].IsHeader && items[std::size_t(i)].Key == key) {
            form->NavList()->SetItemIndex(i);
            return;
        }
    }
    FAIL() << "no navigation item " << key.toStdString();
}

QStringList EntryCommandsTest::ListedTitles() const
{
    QStringList titles;
    for (const TVaultEntry* entry : form->EntryList()->Entries()) {
        titles << FromSecret(entry->Title);
    }
    return titles;
}

QString EntryCommandsTest::SelectedTitle() const
{
    const TVaultEntry* entry = form->SelectedEntry();
    return entry == nullptr ? QString() : FromSecret(entry->Title);
}

void EntryCommandsTest::PressKey(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    // Without a focused widget, or with the focus in another window, the key goes to the main
    // window itself.
    if (target == nullptr || target->window() != form.get()) {
        target = form.get();
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void EntryCommandsTest::Tick(std::uint64_t milliseconds)
{
    // The clock moves before the tick reads it. Tick(44000) is one StatusTick that sees 44 seconds
    // gone, without waiting; real QTimers do not advance.
    now += milliseconds;
    form->StatusTick();
}

TInputFrame* EntryCommandsTest::Input(TThemedDialog& dialog, const char* name)
{
    auto* input = dialog.findChild<TInputFrame*>(QLatin1String(name));
    // EXPECT does not stop the function: a missing name marks the test as failed and null is still
    // returned.
    EXPECT_NE(input, nullptr) << "no input " << name;
    return input;
}

QStringList EntryCommandsTest::Texts(const TThemedDialog& dialog)
{
    QStringList texts;
    // Labels nested inside other controls of the dialog are left out.
    for (const TTextLabel* label : dialog.findChildren<TTextLabel*>(Qt::FindDirectChildrenOnly)) {
        texts << label->Caption();
    }
    return texts;
}

void EntryCommandsTest::Save(TThemedDialog& dialog)
{
    dialog.PrimaryButton()->Click();
}

void EntryCommandsTest::Cancel(TThemedDialog& dialog)
{
    dialog.CancelButton()->Click();
}

std::string EntryCommandsTest::Hex(const TSHA256Digest& digest)
{
    return BytesToHex(digest);
}
