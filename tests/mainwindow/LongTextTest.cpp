// Texts far longer than anything a window can show: the list, the navigation, the header, the
// details pane and the entry dialog lay out only what they draw, so such an entry opens, paints
// and edits like any other.
#include "MainWindowHarness.h"

#include "mainwindow/DetailsPane.h"
#include "mainwindow/VaultView.h"

#include "controls/EntryList.h"
#include "controls/FieldCard.h"

#include <QImage>
#include <QPixmap>

#include <string>

namespace {

// The title is 20 MB; the other fields are smaller (each still takes seconds to lay out whole),
// so that saving and opening the vault stay quick.
constexpr std::size_t TitleSize = 20 * 1024 * 1024;
constexpr std::size_t FieldSize = 4 * 1024 * 1024;

// One word with no place to break it, so that a wrapping layout would have to measure it all.
std::string HugeWord(char letter, std::size_t size = FieldSize)
{
    return std::string(size, letter);
}

// Lines of words, so that a wrapping layout would break it into many thousand lines.
std::string HugeLines()
{
    std::string text;
    text.reserve(FieldSize);
    while (text.size() < FieldSize) {
        text += "note line with a few words\n";
    }
    return text;
}

bool Painted(QWidget& widget)
{
    const QImage picture = widget.grab().toImage();
    return !picture.isNull() && picture.width() > 0;
}

}  // namespace

class LongTextTest : public MainWindowHarness {};

TEST_F(LongTextTest, AHugeEntryOpensPaintsAndEdits)
{
    const std::string title = HugeWord('t', TitleSize);
    const std::string username = HugeWord('u');
    const std::string url = "https://" + HugeWord('w');
    const std::string category = HugeWord('c');
    const std::string notes = HugeLines();
    OpenVaultWith(
        {{"Bank", "me", "pw"},
         {title.c_str(), username.c_str(), HugeWord('p').c_str(), url.c_str(), category.c_str(), notes.c_str()}});

    SelectTitle(QString::fromStdString(title));
    ASSERT_NE(form->SelectedEntry(), nullptr);
    EXPECT_TRUE(Painted(*form));
    form->View()->Details()->ToggleReveal();
    EXPECT_TRUE(Painted(*form));
    // The cards hold the whole value, however little of it they show.
    EXPECT_EQ(form->View()->Details()->UsernameCard()->Value().size(), username.size());

    Expect("Edit entry", [&](TThemedDialog& dialog) {
        EXPECT_TRUE(Painted(dialog));
        Input(dialog, "username")->SetText("someone");
        Press(dialog);
    });
    form->View()->Details()->EditButton()->Click();
    ASSERT_TRUE(AllDialogsCame());
    EXPECT_TRUE(Painted(*form));

    // Nothing was cut short on the way through the dialog.
    const std::vector<TVaultEntry> onDisk = EntriesOnDisk(VaultFile());
    ASSERT_EQ(onDisk.size(), 2U);
    for (const TVaultEntry& entry : onDisk) {
        if (entry.Username == "someone") {
            EXPECT_EQ(entry.Title.size(), title.size());
            EXPECT_EQ(entry.Url.size(), url.size());
            EXPECT_EQ(entry.Category.size(), category.size());
            EXPECT_EQ(entry.Notes.size(), notes.size());
            EXPECT_EQ(entry.Password.size(), FieldSize);
        }
    }
}
