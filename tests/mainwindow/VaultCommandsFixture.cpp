/*
 * Supplies what the vault command tests share: one QApplication for the whole run, a private data
 * folder for each test, and helpers that drive the main window as a user would. A test normally
 * writes a vault, makes and shows the window and submits the password; OpenVaultWith does these in
 * that order. Modal dialogs block the command that shows them, so Expect first sets up a timer
 * that answers the dialog from within its event loop. AllDialogsCame then compares the counters
 * that Expect and its timers keep. EntriesOnDisk and Opens read files through a separate TVault,
 * so they see what was saved and not the window's memory.
 */
#include "VaultCommandsFixture.h"

#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/TextLabel.h"
#include "controls/ToastBar.h"
#include "lockscreen/FileChoice.h"
#include "lockscreen/LockScreen.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Limits both the life of a poll and the wait in AllDialogsCame. It is well below the watchdog's
// period.
constexpr int DialogWaitMilliseconds = 5000;
constexpr int WatchdogMilliseconds = 20000;

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // must outlast SetUp.
        static int argc = 1;
        static char name[] = "kh_test_vaultcommands";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        // A dialog that a failed test left open is closed, so the run cannot hang.
        watchdog_ = std::make_unique<QTimer>();
        QObject::connect(watchdog_.get(), &QTimer::timeout, [] {
            // Asks again after each close, because closing a nested dialog makes the one beneath
            // it the active modal widget.
            while (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog was left open: " << modal->windowTitle().toStdString();
                modal->close();
                QApplication::processEvents();
            }
        });
        watchdog_->start(WatchdogMilliseconds);
    }
    void TearDown() override
    {
        // The timer goes first, while the application it runs under still exists.
        watchdog_.reset();
        app_.reset();
    }

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTimer> watchdog_;
};

// The initializer registers the environment before main runs. GoogleTest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QString FromSecret(const TSecretString& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void VaultCommandsTest::SetUp()
{
    // A fatal failure here makes GoogleTest skip the test body; TearDown still runs.
    ASSERT_TRUE(dataHome.isValid());
    // Set before a test makes its window, so that the settings and vault.khw land in the temporary
    // folder.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    SetScaleDpiForTesting(96);
    LoadPalette(true);
    pollers_ = std::make_unique<QObject>();
}

void VaultCommandsTest::TearDown()
{
    // Deletes the polls still waiting, as children of this object, before the form they could act
    // on is gone.
    pollers_.reset();
    form.reset();
    SetScaleDpiForTesting(0);
    LoadPalette(true);
}

void VaultCommandsTest::WriteVault(const QString& fileName, const std::vector<TSpec>& specs, const char* password)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    TVault vault;
    vault.SetNewKeyIterations(MinIterations);
    vault.CreateNew(fileName.toStdString(), password);
    for (const TSpec& spec : specs) {
        auto entry = std::make_unique<TVaultEntry>();
        entry->Title = spec.Title;
        entry->Username = spec.Username;
        entry->Password = spec.Password;
        entry->Url = spec.Url;
        entry->Category = spec.Category;
        vault.AddEntry(std::move(entry));
    }
    vault.Save();
    // Leaves the vault without a .bak, so one that a test finds later comes from a save made after
    // this point.
    QFile::remove(fileName + ".bak");
}

void VaultCommandsTest::MakeForm()
{
    form = std::make_unique<TMainForm>();
    // The count set in WriteVault belongs to another TVault object, so the window's own vault
    // needs it too.
    form->Vault().SetNewKeyIterations(MinIterations);
    // Reads the member at each call, so a test moves the clock by assigning to now.
    form->SetTickSourceForTesting([this] { return now; });
}

void VaultCommandsTest::ShowForm()
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
}

void VaultCommandsTest::Submit(const char* password)
{
    TLockScreen* screen = form->LockScreen();
    screen->PasswordBox()->SetText(password);
    if (screen->CreateMode()) {
        screen->ConfirmBox()->SetText(password);
    }
    QTest::keyClick(screen->PasswordBox()->Edit(), Qt::Key_Return);
}

void VaultCommandsTest::OpenVaultWith(const std::vector<TSpec>& specs)
{
    // The file has to exist before the window is made, or the lock screen would have no vault to
    // unlock.
    WriteVault(VaultFile(), specs);
    MakeForm();
    ShowForm();
    Submit(TestPassword);
    ASSERT_TRUE(form->Vault().IsOpen());
}

void VaultCommandsTest::Expect(const QString& caption, TDialogAction action)
{
    ++expectedDialogs;
    // A poll, not a wait: the dialog's own event loop runs it, and a nested dialog gets a poll
    // of its own while this one's action is still on the stack.
    auto* poll = new QTimer(pollers_.get());
    poll->setInterval(5);
    // Time runs from the call of Expect, not from the moment the command starts.
    const QDeadlineTimer deadline(DialogWaitMilliseconds);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, caption, deadline, action = std::move(action)] {
        auto* dialog = qobject_cast<TThemedDialog*>(QApplication::activeModalWidget());
        if (dialog != nullptr && dialog->isVisible() && dialog->windowTitle() == caption) {
            // Stopped before the action runs: the action may open a nested dialog, whose event
            // loop would fire this poll again. deleteLater keeps the timer and its lambda alive
            // until the action has returned.
            poll->stop();
            poll->deleteLater();
            ++answeredDialogs;
            action(*dialog);
        } else if (deadline.hasExpired()) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no dialog \"" << caption.toStdString() << "\" was shown";
        }
    });
    poll->start();
}

::testing::AssertionResult VaultCommandsTest::AllDialogsCame()
{
    (void)QTest::qWaitFor([this] { return answeredDialogs == expectedDialogs; }, DialogWaitMilliseconds);
    // With one of two dialogs answered, the failure reads "1 of 2 dialogs came".
    if (answeredDialogs == expectedDialogs) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << answeredDialogs << " of " << expectedDialogs << " dialogs came";
}

QStringList VaultCommandsTest::Texts(const TThemedDialog& dialog)
{
    QStringList texts;
    for (const TTextLabel* label : dialog.findChildren<TTextLabel*>()) {
        texts << label->Caption();
    }
    return texts;
}

TInputFrame* VaultCommandsTest::Input(const TThemedDialog& dialog, const char* name)
{
    auto* input = dialog.findChild<TInputFrame*>(QLatin1String(name));
    EXPECT_NE(input, nullptr) << "no input " << name;
    return input;
}

void VaultCommandsTest::Press(TThemedDialog& dialog)
{
    dialog.PrimaryButton()->Click();
}

void VaultCommandsTest::Cancel(TThemedDialog& dialog)
{
    dialog.reject();
}

void VaultCommandsTest::SelectNavKey(const QString& key)
{
    const auto& items = form->NavList()->Items();
    for (int i = 0; i < int(items.size()); ++i) {
        // Headers are passed over even when their key matches, since they are not selectable
        // entries of the list.
        if (!items[std::size_t(i)].IsHeader && items[std::size_t(i)].Key == key) {
            form->NavList()->SetItemIndex(i);
            return;
        }
    }
    FAIL() << "no navigation item " << key.toStdString();
}

QStringList VaultCommandsTest::NavCaptions() const
{
    QStringList captions;
    for (const TNavItem& item : form->NavList()->Items()) {
        // A header "Categories" becomes "[Categories]"; an item "Work" with a count of 2 becomes
        // "Work 2".
        captions << (item.IsHeader ? "[" + item.Caption + "]" : item.Caption + " " + QString::number(item.Count));
    }
    return captions;
}

QStringList VaultCommandsTest::ListedTitles() const
{
    QStringList titles;
    for (const TVaultEntry* entry : form->EntryList()->Entries()) {
        titles << FromSecret(entry->Title);
    }
    return titles;
}

QString VaultCommandsTest::Message() const
{
    return form->StatusStrip()->Message();
}

QString VaultCommandsTest::ReadSettings() const
{
    return QString::fromUtf8(ReadBytes(SettingsDir() + "settings.ini"));
}

QByteArray VaultCommandsTest::ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives the same empty result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<TVaultEntry> VaultCommandsTest::EntriesOnDisk(const QString& fileName, const char* password)
{
    std::vector<TVaultEntry> entries;
    TVault vault;
    try {
        vault.Open(fileName.toStdString(), password);
    } catch (const EVaultError&) {
        return entries;
    }
    for (std::int32_t i = 0; i < vault.Count(); ++i) {
        // Copies each entry, because the vault is destroyed on return.
        entries.push_back(vault.Entries(i));
    }
    return entries;
}

bool VaultCommandsTest::Opens(const QString& fileName, const char* password)
{
    TVault vault;
    try {
        vault.Open(fileName.toStdString(), password);
        return true;
    } catch (const EVaultError&) {
        return false;
    }
}
