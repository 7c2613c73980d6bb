// The one-time code and the password history in the real window: the code the details pane shows
// at a fixed clock is the published RFC 6238 value, it turns over on the period boundary without
// repainting the rest of the pane, and it copies like any secret; dialog saves build the history,
// which the pane shows in its collapsed card, copies from, and which no search ever reaches.
#include "MainWindowHarness.h"

#include "controls/FieldCard.h"
#include "controls/HistoryCard.h"
#include "controls/ModernControls.h"
#include "controls/OtpCard.h"
#include "controls/ToastBar.h"
#include "mainwindow/Browsing.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>
#include <vector>

namespace {

// RFC 6238 appendix B: the SHA-1 seed in Base32, eight digits.
const char* const Sha1Link = "otpauth://totp/RFC?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";

// RFC 6238 appendix B, as published: time, code, algorithm and the seed as text.
struct TTotpVector {
    std::int64_t Time = 0;
    std::string Code;
    std::string Mode;
    std::string Secret;
};

std::vector<TTotpVector> ReadTotpVectors()
{
    std::vector<TTotpVector> vectors;
    std::ifstream file(std::string(KEYHOLLOW_TESTDATA_DIR) + "/rfc/rfc-6238.txt");
    std::string line;
    TTotpVector current;
    while (std::getline(file, line)) {
        const std::size_t equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 3);
        if (key == "TIME") {
            current.Time = std::stoll(value);
        } else if (key == "TOTP") {
            current.Code = value;
        } else if (key == "MODE") {
            current.Mode = value;
        } else if (key == "SECRET") {
            current.Secret = value;
            vectors.push_back(current);
        }
    }
    return vectors;
}

QString Shown(const TSecretString& text)
{
    return FromSecret(text);
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Count;
        }
        return QObject::eventFilter(watched, event);
    }
};

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

}  // namespace

class OtpHistoryTest : public MainWindowHarness {
protected:
    TOtpCard& Otp() const { return *View().Details()->OtpCard(); }
    THistoryCard& History() const { return *View().Details()->HistoryCard(); }

    // The pane's code card reads this clock (milliseconds since 1970).
    void FixClock()
    {
        Otp().SetClockForTesting([this] { return unixMs; });
    }

    // Opens the selected entry in the dialog, puts the password in and saves.
    void SavePassword(const QString& password)
    {
        Expect("Edit entry", [password](TThemedDialog& dialog) {
            Input(dialog, "password")->SetText(password);
            Press(dialog);
        });
        form->EditEntry();
        ASSERT_TRUE(AllDialogsCame());
    }

    std::int64_t unixMs = 0;
};

TEST_F(OtpHistoryTest, TheCodeShownAtAFixedClockIsTheRfc6238Value)
{
    OpenVaultWith({{"RFC", "", "", "", "", "", 0, Sha1Link}});
    FixClock();
    const std::vector<TTotpVector> vectors = ReadTotpVectors();
    ASSERT_EQ(vectors.size(), 18u);
    for (const TTotpVector& v : vectors) {
        SCOPED_TRACE(v.Mode + " at " + std::to_string(v.Time));
        const TSecretString base32 = Base32Encode(StringToBytes(v.Secret));
        std::string secret(base32.data(), base32.size());
        secret.erase(secret.find_last_not_of('=') + 1);  // links carry no padding
        const std::string link = "otpauth://totp/RFC?digits=8&algorithm=" + v.Mode + "&secret=" + secret;
        form->SelectedEntry()->Otp.assign(link.data(), link.size());
        // Anywhere in the second the vector names.
        unixMs = v.Time * 1000 + 999;
        form->ShowDetails();
        const QString grouped = QString::fromStdString(v.Code.substr(0, 4) + " " + v.Code.substr(4));
        EXPECT_EQ(Shown(Otp().Value()), grouped);
        EXPECT_TRUE(Otp().CurrentCode() == v.Code.c_str());
        EXPECT_TRUE(Otp().isVisible());
    }
}

TEST_F(OtpHistoryTest, TheCodeTurnsOverOnTheBoundaryAndOnlyItsCardRepaints)
{
    OpenVaultWith({{"RFC", "me", "pw", "", "", "some notes", 0, Sha1Link}});
    FixClock();
    unixMs = 1111111100000;  // 9 s before the boundary at ...110
    form->ShowDetails();
    Settle();
    EXPECT_EQ(Shown(Otp().Value()), "0708 1804");
    EXPECT_EQ(Otp().SecondsLeft(), 10);
    EXPECT_TRUE(Otp().NextCode().empty());
    EXPECT_FLOAT_EQ(Otp().RingFraction(), 10.0f / 30.0f);

    TPaintCounter password(View().Details()->PasswordCard());
    TPaintCounter notes(View().Details()->NotesCard());
    TPaintCounter header(reinterpret_cast<QWidget*>(View().Details()->Header()));
    TPaintCounter card(&Otp());

    // The last five seconds show the next code beside the current one.
    unixMs = 1111111105000;
    Otp().Tick();
    EXPECT_EQ(Otp().SecondsLeft(), 5);
    EXPECT_EQ(Shown(Otp().Value()), "0708 1804");
    EXPECT_EQ(Shown(Otp().NextCode()), "1405 0471");

    unixMs = 1111111110000;
    Otp().Tick();
    Settle();
    EXPECT_EQ(Shown(Otp().Value()), "1405 0471");
    EXPECT_TRUE(Otp().NextCode().empty());
    EXPECT_EQ(Otp().SecondsLeft(), 30);
    EXPECT_FLOAT_EQ(Otp().RingFraction(), 1.0f);
    EXPECT_GT(card.Count, 0);
    EXPECT_EQ(password.Count, 0);
    EXPECT_EQ(notes.Count, 0);
    EXPECT_EQ(header.Count, 0);
    EXPECT_TRUE(Otp().Timer()->isActive());
}

TEST_F(OtpHistoryTest, TheCodeCopiesLikeASecretAndEntriesWithoutOneShowNoCard)
{
    OpenVaultWith({{"RFC", "", "", "", "", "", 0, Sha1Link}, {"Plain", "me", "pw"}});
    SelectTitle("RFC");
    FixClock();
    unixMs = 59000;
    View().Details()->CopyOtpButton()->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "94287082");
    EXPECT_TRUE(form->Clipboard().Pending());
    EXPECT_EQ(Message(), QString::fromUtf8("Copied — clipboard clears in 20 s"));
    Tick(20000);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    SelectTitle("Plain");
    EXPECT_FALSE(Otp().isVisible());
    EXPECT_FALSE(Otp().HasCode());
    EXPECT_FALSE(Otp().Timer()->isActive());
    EXPECT_FALSE(History().isVisible());

    // Locking lets go of the secret.
    SelectTitle("RFC");
    ASSERT_TRUE(Otp().HasCode());
    form->Lock();
    EXPECT_FALSE(Otp().HasCode());
    EXPECT_TRUE(Otp().Value().empty());
}

TEST_F(OtpHistoryTest, DialogSavesBuildTheHistory)
{
    const struct {
        const char* Name;
        std::vector<QString> Saves;     // passwords saved one after another ("" keeps it)
        std::vector<const char*> Kept;  // the history afterwards, newest first
    } cases[] = {
        {"password changed", {"p1"}, {"p0"}},
        {"other field changed", {""}, {}},
        {"same password saved again", {"p0"}, {}},
        {"two changes", {"p1", "p2"}, {"p1", "p0"}},
        {"11 changes",
         {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11"},
         {"p10", "p9", "p8", "p7", "p6", "p5", "p4", "p3", "p2", "p1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenVaultWith({{"Bank", "me", "p0"}});
        for (const QString& password : c.Saves) {
            if (password.isEmpty()) {
                Expect("Edit entry", [](TThemedDialog& dialog) {
                    Input(dialog, "username")->SetText("someone else");
                    Press(dialog);
                });
                form->EditEntry();
                ASSERT_TRUE(AllDialogsCame());
            } else {
                SavePassword(password);
            }
        }
        const TVaultEntry& entry = *form->SelectedEntry();
        ASSERT_EQ(entry.History.size(), c.Kept.size());
        for (std::size_t i = 0; i < c.Kept.size(); ++i) {
            EXPECT_TRUE(entry.History[i].Password == c.Kept[i]) << i;
            EXPECT_GT(entry.History[i].Until, 0);
        }
        if (!entry.History.empty()) {
            // The newest one stopped being current with the last save.
            EXPECT_EQ(entry.History.front().Until, entry.Modified);
        }
        // The history is written with the vault.
        const std::vector<TVaultEntry> onDisk = EntriesOnDisk(VaultFile());
        ASSERT_EQ(onDisk.size(), 1u);
        ASSERT_EQ(onDisk[0].History.size(), c.Kept.size());
        for (std::size_t i = 0; i < c.Kept.size(); ++i) {
            EXPECT_TRUE(onDisk[0].History[i].Password == c.Kept[i]) << i;
        }
        EXPECT_EQ(History().isVisible(), !c.Kept.empty());
        form.reset();
    }
}

TEST_F(OtpHistoryTest, TheHistoryCardShowsItsCountOpensMasksAndCopies)
{
    OpenVaultWith({{"Bank", "me", "first"}});
    SavePassword("second");
    SavePassword("third");
    const TVaultEntry& entry = *form->SelectedEntry();
    ASSERT_EQ(entry.History.size(), 2u);

    ASSERT_TRUE(History().isVisible());
    EXPECT_EQ(History().HeaderText(), "Password history (2)");
    EXPECT_FALSE(History().IsOpen());
    EXPECT_EQ(History().height(), History().CollapsedHeight());
    // Below the notes.
    EXPECT_GT(History().y(), View().Details()->NotesCard()->geometry().bottom());

    QTest::mouseClick(&History(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 20));
    Settle();
    ASSERT_TRUE(History().IsOpen());
    ASSERT_EQ(History().Count(), 2);
    EXPECT_GT(History().height(), History().CollapsedHeight());
    const QString bullets(12, QChar(0x2022));
    for (int i = 0; i < 2; ++i) {
        const THistoryRow& row = *History().Rows()[std::size_t(i)];
        EXPECT_EQ(row.Date(), FormatDayCount(entry.History[std::size_t(i)].Until, true));
        EXPECT_EQ(row.ShownPassword(), bullets);
    }
    THistoryRow& newest = *History().Rows()[0];
    newest.RevealButton()->Click();
    EXPECT_TRUE(newest.ShownPassword() == "second");
    EXPECT_EQ(newest.RevealButton()->Glyph(), glEyeOff);

    History().Rows()[1]->CopyButton()->Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "first");
    EXPECT_EQ(Message(), QString::fromUtf8("Copied — clipboard clears in 20 s"));
    Tick(20000);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(Message(), "Clipboard cleared");

    // Space on the focused card folds it again, masking every row.
    History().setFocus();
    QTest::keyClick(&History(), Qt::Key_Space);
    EXPECT_FALSE(History().IsOpen());
    EXPECT_EQ(newest.ShownPassword(), bullets);

    // Another entry (or the same one shown again) starts collapsed; locking wipes the rows.
    form->ShowDetails();
    EXPECT_FALSE(History().IsOpen());
    form->Lock();
    EXPECT_EQ(History().Count(), 0);
}

TEST_F(OtpHistoryTest, SearchNeverReachesTheHistoryOrTheCode)
{
    OpenVaultWith({{"Bank", "me", "current", "", "", "", 0, "otpauth://totp/Bank?secret=JBSWY3DPEHPK3PXP"}});
    SavePassword("newer");
    ASSERT_EQ(form->SelectedEntry()->History.size(), 1u);
    for (const char* query : {"current", "jbswy3dp", "otpauth"}) {
        Search(query);
        EXPECT_TRUE(ListedTitles().isEmpty()) << query;
        EXPECT_FALSE(EntryListed(form->Vault().Entries(0), "", query)) << query;
    }
    Search("bank");
    EXPECT_EQ(ListedTitles(), QStringList({"Bank"}));
}
