#include "platform/FileChoice.h"
#include "platform/UrlOpener.h"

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
    SetUrlOpenerForTesting({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toString(), "https://example.org/login");
}
