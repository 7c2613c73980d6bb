// The details pane of the main window at its default size: a plain entry,
// one with a one-time code and a collapsed password history, and the same in the last seconds of
// the code's period with the history opened and one old password shown.
#include "Gallery.h"

#include "controls/HistoryCard.h"
#include "controls/OtpCard.h"
#include "mainwindow/DetailsPane.h"
#include "store/VaultStore.h"

#include <QApplication>

#include <functional>

namespace {

constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int NoteHeight = 26;
constexpr int SheetTop = 72;
constexpr int PaneWidth = 540;   // 1120 − 240 − 340, the window's default width less the two columns
constexpr int PaneHeight = 666;  // 700 − 34, the default height less the status strip

TVaultEntry SampleEntry(bool withExtras)
{
    TVaultEntry entry;
    entry.Title = "GitHub";
    entry.Username = "octocat@example.org";
    entry.Password = "correct horse battery staple";
    entry.Url = "https://github.com/login";
    entry.Category = "Work";
    entry.Notes = "Recovery codes are in the safe.\nSSH key: ~/.ssh/id_ed25519";
    entry.Icon = "code";
    entry.Modified = 46000.5;
    if (withExtras) {
        entry.Otp = "otpauth://totp/GitHub:octocat?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=GitHub";
        entry.History.emplace_back("Tr0ub4dor&3", 45990.25);
        entry.History.emplace_back("hunter2hunter2", 45800.75);
        entry.History.emplace_back("letmein-2023", 45500.5);
    }
    return entry;
}

void Paste(QImage& sheet, int x, const QString& note, const TVaultEntry& entry, std::int64_t unixMs,
           const std::function<void(TDetailsPane&)>& prepare)
{
    QWidget root;
    root.resize(PaneWidth, PaneHeight);
    auto* pane = new TDetailsPane(&root);
    pane->setGeometry(0, 0, PaneWidth, PaneHeight);
    pane->OtpCard()->SetClockForTesting([unixMs] { return unixMs; });
    pane->ShowEntry(&entry, false);
    if (prepare) {
        prepare(*pane);
    }
    root.show();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    SheetText(sheet, QRect(x, SheetTop - NoteHeight, PaneWidth, 20), note, 9, false, Palette.TextMuted);
    PasteWidget(sheet, root, x, SheetTop);
    pane->Clear();
}

QImage RenderDetailsPane(const TGalleryContext& context)
{
    QImage sheet = NewSheet(context, 2 * Margin + 3 * PaneWidth + 2 * Gap, SheetTop + PaneHeight + Margin);
    DrawSheetTitle(sheet, QStringLiteral("Details pane"), context);
    Paste(sheet, Margin, QStringLiteral("No code, no history"), SampleEntry(false), 0, {});
    Paste(sheet, Margin + PaneWidth + Gap, QStringLiteral("Code (12 s left), history collapsed"), SampleEntry(true),
          1111111098000, {});
    Paste(sheet, Margin + 2 * (PaneWidth + Gap), QStringLiteral("Last seconds: next code; history open, one shown"),
          SampleEntry(true), 1111111107400, [](TDetailsPane& pane) {
              pane.HistoryCard()->SetOpen(true);
              pane.HistoryCard()->Rows()[0]->ToggleReveal();
          });
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("details-pane", RenderDetailsPane);
