/*
 * Tries the platform helpers one at a time: the queued answer of the file chooser, the replaced
 * URL opener, the watching of a file and the search for conflict copies beside a vault. Chooser
 * answers and the opener are set by free functions and outlive a call, so each test uses up or
 * removes what it set. The watcher tests write real files in a temporary folder and let Qt's event
 * loop run while they wait, since the callbacks arrive through it.
 */
#include "platform/FileChoice.h"
#include "platform/FileWatcher.h"
#include "platform/UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

TEST(FileChoiceTest, NextAnswerIsUsedOnceAndTheRequestIsKept)
{
    SetNextFileChoiceForTesting(QString("/media/stick/copy.khw"));
    TFileRequest request;
    request.Title = "Back up vault";
    request.Save = true;
    EXPECT_EQ(ChooseFile(nullptr, request), std::optional<QString>("/media/stick/copy.khw"));
    EXPECT_EQ(LastFileRequestForTesting().Title, "Back up vault");
    EXPECT_TRUE(LastFileRequestForTesting().Save);

    SetNextFileChoiceForTesting(std::nullopt);
    EXPECT_EQ(ChooseFile(nullptr, request), std::nullopt);
}

TEST(UrlOpenerTest, TheRecorderSeesEveryAddressUntilItIsRemoved)
{
    std::vector<QUrl> opened;
    SetUrlOpenerForTesting([&opened](const QUrl& url) { opened.push_back(url); });
    OpenUrl(QUrl("https://example.org/login"));
    // The recorder holds a reference to the local vector and has to go before the test returns.
    SetUrlOpenerForTesting({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toString(), "https://example.org/login");
}

namespace {

void WriteText(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

TEST(FileWatcherTest, ChangeInPlaceAndAtomicReplaceAreBothSeenOnceSettled)
{
    QTemporaryDir folder;
    const QString vault = folder.filePath("vault.khw");
    WriteText(vault, "one");
    TFileWatcher watcher;
    // The waits below are measured against these 100 ms: 300 ms of quiet would show a second
    // callback for the same burst.
    watcher.SetSettleDelay(100);
    int settled = 0;
    watcher.OnSettled = [&settled] { ++settled; };
    watcher.Watch(vault);

    WriteText(vault, "two");
    WriteText(vault, "three");
    EXPECT_TRUE(QTest::qWaitFor([&settled] { return settled > 0; }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(settled, 1) << "a burst of changes settles once";

    // A new file renamed over the old one, as a sync tool writes.
    WriteText(vault + ".tmp", "four");
    // The rename puts another file under the watched path. A watch bound to the old file would see
    // nothing more, so the path must be watched afresh.
    ASSERT_TRUE(std::rename((vault + ".tmp").toUtf8().constData(), vault.toUtf8().constData()) == 0);
    EXPECT_TRUE(QTest::qWaitFor([&settled] { return settled > 1; }, 2000));
    const int afterReplace = settled;
    QTest::qWait(300);
    // And the new file is watched in turn.
    WriteText(vault, "five");
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled > afterReplace; }, 2000));

    watcher.Stop();
    const int stopped = settled;
    WriteText(vault, "six");
    QTest::qWait(400);
    EXPECT_EQ(settled, stopped);
}

TEST(FileWatcherTest, ConflictCopiesOfTheSyncToolsAreFound)
{
    QTemporaryDir folder;
    const QString vault = folder.filePath("vault.khw");
    for (const char* name : {"vault.khw", "vault.khw.bak", "vault.sync-conflict-20251209-101010-ABCDEFG.khw",
                             "vault (Anna's conflicted copy 2025-12-09).khw", "vault (conflict 2025-12-09 1).khw",
                             "vault.sync-conflict-20251208-090909-ABCDEFG.khw.merged", "other.sync-conflict-1.khw",
                             "vault (copy).khw", "vaults (conflict 1).khw", "vault.sync-conflict-1.txt"}) {
        WriteText(folder.filePath(name), "x");
    }
    QStringList names;
    for (const QString& copy : ConflictCopiesOf(vault)) {
        names << QFileInfo(copy).fileName();
    }
    // Three of the ten names qualify, sorted by name. The vault itself, other base names, other
    // endings and a plain copy stay out.
    EXPECT_EQ(names, QStringList({"vault (Anna's conflicted copy 2025-12-09).khw", "vault (conflict 2025-12-09 1).khw",
                                  "vault.sync-conflict-20251209-101010-ABCDEFG.khw"}));
}
