// The navigation list in the sidebar and the entry list in their states: selected, hovered (with
// and without the "more" button), scrolled, and empty.
#include "ControlSheetSupport.h"

#include "controls/ModernControls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int Margin = 16;
constexpr int NavWidth = 240;
constexpr int NavHeight = 330;
constexpr int ListWidth = 330;
constexpr int ListHeight = 400;
constexpr int Gap = 24;
constexpr int SheetWidth = 2 * Margin + 3 * ListWidth + 2 * Gap;

struct TSample {
    const char* Title;
    const char* Username;
    const char* Url;
    const char* Category;
    const char* Icon;
    const char* Color;
};

// Avatars with icons and initials, every kind of detail line, a long title, an unknown icon id,
// a title of spaces and an accented initial.
constexpr std::array<TSample, 12> Samples{{
    {"Amazon", "shopper@example.org", "", "Shopping", "cart", ""},
    {"AWS root account", "", "https://console.aws.amazon.com", "Work", "server", "#F59E0B"},
    {"Bank of Example", "", "", "Bank", "bank", ""},
    {"cloudflare", "ops-team", "", "Work", "rocket", ""},
    {"Deploy key for the production servers of the northern region", "git", "", "Work", "key", ""},
    {"élan studio", "", "", "", "", ""},
    {"GitHub", "octo-dev", "github.com", "Work", "code", ""},
    {"Gmail", "alice@gmail.com", "", "Personal", "mail", ""},
    {"Home Wi-Fi", "", "", "Home", "wifi", "#10B981"},
    {"   ", "", "", "", "", ""},
    {"Netflix", "family@example.org", "", "", "", "#EC4899"},
    {"Server SSH", "root", "", "Work", "terminal", ""},
}};

// The entries of the sheet, owned here as the vault owns them in the program; they outlive every
// sheet because the lists are freed when their window is.
const std::vector<TVaultEntry*>& SampleEntries()
{
    static std::vector<std::unique_ptr<TVaultEntry>> owned;
    static std::vector<TVaultEntry*> pointers;
    if (pointers.empty()) {
        for (const TSample& sample : Samples) {
            auto entry = std::make_unique<TVaultEntry>();
            entry->Title = sample.Title;
            entry->Username = sample.Username;
            entry->Url = sample.Url;
            entry->Category = sample.Category;
            entry->Icon = sample.Icon;
            entry->Color = sample.Color;
            pointers.push_back(entry.get());
            owned.push_back(std::move(entry));
        }
    }
    return pointers;
}

void MoveMouse(QWidget& widget, QPoint at)
{
    HoverWidget(widget);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

void WheelDown(QWidget& widget, int notches)
{
    const QPointF at(10, 10);
    QWheelEvent wheel(at, widget.mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}

// The sidebar as the main window fills it, on a Sidebar panel.
TNavList* AddNav(TControlSheet& sheet, int x, int y)
{
    auto* panel = new TSurface(&sheet.Root());
    panel->FillRole = prSidebar;
    panel->LineRight = true;
    panel->setGeometry(Scale(x), Scale(y), Scale(NavWidth), Scale(NavHeight));

    auto* nav = new TNavList(panel);
    nav->setGeometry(0, Scale(8), Scale(NavWidth) - 1, Scale(NavHeight - 8));
    nav->AddItem(QStringLiteral("All items"), QString(), glGrid, 12, false);
    nav->AddHeader(QStringLiteral("Categories"));
    const std::array<std::pair<const char*, int>, 5> categories{
        {{"Bank", 1}, {"Home", 1}, {"Personal", 1}, {"Shopping", 1}, {"Work", 6}}};
    for (const auto& [name, count] : categories) {
        nav->AddItem(QString::fromUtf8(name), QString::fromUtf8(name), glTag, count, true);
    }
    nav->AddItem(QStringLiteral("Uncategorized"), QStringLiteral("#none"), glInbox, 3, false);
    return nav;
}

TEntryList* AddList(TControlSheet& sheet, int x, int y)
{
    auto* list = new TEntryList(&sheet.Root());
    list->setGeometry(Scale(x), Scale(y), Scale(ListWidth), Scale(ListHeight));
    return list;
}

QImage RenderListsAt(const TGalleryContext& context, qreal extraRatio, const QString& title)
{
    const int navTop = 72;
    const int listTop = navTop + NavHeight + 72;
    TControlSheet sheet(SheetWidth, listTop + ListHeight + 40);

    // Navigation list: the selection, a hovered category row, its "more" button hovered, a
    // hovered row without a menu, the keyboard focus.
    sheet.Heading(sheet.Root(), Margin, navTop - 28, QStringLiteral("TNavList"));
    const std::array<const char*, 3> navNotes{"All items selected; Work hovered (no count)",
                                              "Work selected; Bank's \"more\" button hovered",
                                              "Home selected and focused (keyboard)"};
    for (int i = 0; i < 3; ++i) {
        const int x = Margin + i * (ListWidth + Gap);
        TNavList* nav = AddNav(sheet, x, navTop);
        switch (i) {
        case 0:
            nav->SelectKey(QString());
            MoveMouse(*nav, QPoint(Scale(80), nav->RowTop(6) + Scale(18)));
            break;
        case 1:
            nav->SelectKey(QStringLiteral("Work"));
            MoveMouse(*nav, QPoint(nav->MoreX() + Scale(10), nav->RowTop(2) + Scale(18)));
            break;
        default:
            nav->SelectKey(QStringLiteral("Home"));
            MoveMouse(*nav, QPoint(Scale(80), nav->RowTop(7) + Scale(18)));
            // Reached with Tab, the list rings its selected row.
            sheet.AddFocusCell(nav, nav);
            break;
        }
        sheet.Note(sheet.Root(), x, navTop + NavHeight + 6, ListWidth, QString::fromUtf8(navNotes[std::size_t(i)]));
    }

    // Entry lists: selected and hovered at the top; scrolled with the selection further down;
    // empty with the default texts.
    sheet.Heading(sheet.Root(), Margin, listTop - 28, QStringLiteral("TEntryList"));
    const std::vector<TVaultEntry*>& entries = SampleEntries();

    TEntryList* top = AddList(sheet, Margin, listTop);
    top->SetEntries(entries, entries[1]);
    MoveMouse(*top, QPoint(Scale(100), top->RowTop(3) + Scale(20)));
    sheet.Note(sheet.Root(), Margin, listTop + ListHeight + 6, ListWidth,
               QStringLiteral("Row 2 selected, row 4 hovered; scroll bar at the top"));

    const int scrolledX = Margin + ListWidth + Gap;
    TEntryList* scrolled = AddList(sheet, scrolledX, listTop);
    scrolled->SetEntries(entries, entries[9]);
    WheelDown(*scrolled, 1);
    MoveMouse(*scrolled, QPoint(Scale(100), scrolled->RowTop(7) + Scale(20)));
    sheet.Note(sheet.Root(), scrolledX, listTop + ListHeight + 6, ListWidth,
               QStringLiteral("Scrolled: title of spaces selected, row 8 hovered"));

    const int emptyX = Margin + 2 * (ListWidth + Gap);
    TEntryList* empty = AddList(sheet, emptyX, listTop);
    empty->SetEntries({});
    sheet.Note(sheet.Root(), emptyX, listTop + ListHeight + 6, ListWidth, QStringLiteral("Empty, default texts"));

    return sheet.Render(context, extraRatio, title);
}

QImage RenderLists(const TGalleryContext& context)
{
    return RenderListsAt(context, 1.0, QStringLiteral("TNavList and TEntryList"));
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE_HIGH_DPI("lists", RenderLists);
