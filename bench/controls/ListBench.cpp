// Entry list and navigation list benchmarks on Qt's offscreen platform: one full paint of a list of
// 100 000 entries and of one with texts of megabytes, one Down key press (alone, and with the
// repaint it asks for), and reloading the list. Painting costs only the visible rows, so the figures must not grow with
// the count.
#include "controls/ModernControls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int EntryCount = 100000;
constexpr int ListWidth = 340;
constexpr int ListHeight = 720;

// Entries as a vault holds them: titles, usernames or addresses, some icons and colours.
class TEntryFixture {
public:
    explicit TEntryFixture(int count)
    {
        constexpr std::array<const char*, 6> icons{"", "key", "mail", "", "bank", "nosuch"};
        constexpr std::array<const char*, 4> colours{"", "#10B981", "", "#6366F1"};
        for (int i = 0; i < count; ++i) {
            auto entry = std::make_unique<TVaultEntry>();
            const std::string number = std::to_string(i);
            entry->Title = ("Account " + number + " at a rather long service name").c_str();
            if (i % 3 != 0) {
                entry->Username = ("user" + number + "@example.org").c_str();
            } else {
                entry->Url = ("https://service" + number + ".example.com/login").c_str();
            }
            entry->Category = i % 2 == 0 ? "Work" : "Personal";
            entry->Password = "not read by the list";
            entry->Icon = icons[std::size_t(i) % icons.size()];
            entry->Color = colours[std::size_t(i) % colours.size()];
            pointers_.push_back(entry.get());
            owned_.push_back(std::move(entry));
        }
    }

    const std::vector<TVaultEntry*>& Pointers() const { return pointers_; }

private:
    std::vector<std::unique_ptr<TVaultEntry>> owned_;
    std::vector<TVaultEntry*> pointers_;
};

const TEntryFixture& Entries()
{
    static const TEntryFixture fixture(EntryCount);
    return fixture;
}

std::unique_ptr<TEntryList> MakeList()
{
    auto list = std::make_unique<TEntryList>();
    list->resize(ListWidth, ListHeight);
    list->SetEntries(Entries().Pointers());
    return list;
}

void RenderOnce(QWidget& widget, QImage& target)
{
    widget.render(&target);
}

// One full paint (layer, visible rows, blit, text) with a selected and a hovered row, in the
// middle of the list.
void BM_EntryListPaint(benchmark::State& state)
{
    const auto list = MakeList();
    list->SetItemIndex(EntryCount / 2);
    QImage target(ListWidth, ListHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderOnce(*list, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["visible_rows"] = list->LastVisibleRow() - list->FirstVisibleRow() + 1;
}
BENCHMARK(BM_EntryListPaint)->Unit(benchmark::kMicrosecond);

void SendDown(TEntryList& list)
{
    if (list.ItemIndex() >= list.Count() - 1) {
        list.SetItemIndex(0);
    }
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&list, &down);
}

// The key press alone: selection, scrolling into view and the change event (the repaint is only
// scheduled).
void BM_EntryListDownKey(benchmark::State& state)
{
    const auto list = MakeList();
    list->SetItemIndex(EntryCount / 2);
    int changes = 0;
    list->OnChange = [&changes] { ++changes; };
    for (auto _ : state) {
        SendDown(*list);
    }
    benchmark::DoNotOptimize(changes);
}
BENCHMARK(BM_EntryListDownKey)->Unit(benchmark::kMicrosecond);

// The key press and the full repaint it leads to.
void BM_EntryListDownKeyAndPaint(benchmark::State& state)
{
    const auto list = MakeList();
    list->SetItemIndex(EntryCount / 2);
    QImage target(ListWidth, ListHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        SendDown(*list);
        RenderOnce(*list, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_EntryListDownKeyAndPaint)->Unit(benchmark::kMicrosecond);

// Reloading all entries while keeping the selected one (what every search keystroke does).
void BM_EntryListSetEntries(benchmark::State& state)
{
    const auto list = MakeList();
    list->SetItemIndex(EntryCount - 10);
    const TVaultEntry* keep = list->Selected();
    for (auto _ : state) {
        list->SetEntries(Entries().Pointers(), keep);
    }
}
BENCHMARK(BM_EntryListSetEntries)->Unit(benchmark::kMicrosecond);

// A list whose selected entry has a title, a username and a category of 20 MB each, beside plain
// ones: rows lay out only what they can show, so this stays near the plain list's paint.
void BM_EntryListPaintHugeTexts(benchmark::State& state)
{
    constexpr std::size_t HugeSize = 20 * 1024 * 1024;
    TVaultEntry huge;
    huge.Title = TSecretString(HugeSize, 'T');
    huge.Username = TSecretString(HugeSize, 'u');
    huge.Category = TSecretString(HugeSize, 'c');
    std::vector<TVaultEntry*> entries{&huge};
    entries.insert(entries.end(), Entries().Pointers().begin(), Entries().Pointers().begin() + 30);
    TEntryList list;
    list.resize(ListWidth, ListHeight);
    list.SetEntries(entries);
    list.SetItemIndex(0);
    QImage target(ListWidth, ListHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderOnce(list, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_EntryListPaintHugeTexts)->Unit(benchmark::kMicrosecond);

// The sidebar with a few dozen categories, one hovered.
void BM_NavListPaint(benchmark::State& state)
{
    TNavList nav;
    nav.resize(240, ListHeight);
    nav.AddItem(QStringLiteral("All items"), QString(), glGrid, EntryCount, false);
    nav.AddHeader(QStringLiteral("Categories"));
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("Category %1").arg(i);
        nav.AddItem(name, name, glTag, i * 7, true);
    }
    nav.SelectKey(QStringLiteral("Category 3"));
    QImage target(240, ListHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderOnce(nav, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_NavListPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Measured without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    LoadPalette(true);
    Entries();  // built before any timing

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
