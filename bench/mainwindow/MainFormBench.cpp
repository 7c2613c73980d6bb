// The main window on Qt's offscreen platform with a vault of 100 000 entries in 1 000 categories,
// as the user meets it:
// - Enter on the lock screen until the vault view is painted: the key derivation (the default
//   iteration count), reading, checking, decrypting and loading the file, the sort (the file's
//   last entry is out of title order, as after an entry was added), the sidebar, the list and
//   the first paint;
// - one edit until the file is saved (fsync included) and the window painted and answering again:
//   the steps the entry dialog's Save sets off, without the dialog;
// - one keystroke in the search box until the list is repainted;
// - filling the sidebar: its rows (the categories with their counts), and the whole refresh a
//   change runs (the password health check, then the rows): after an edit, addition or deletion,
//   of that entry; after an import, a merge or a category change, of every entry (an unlock checks
//   the entries while the file is read).
// Each timed figure is one such action, the median of every run. Work the window's thread does
// alone is timed by that thread's processor time; work a second thread shares (the open, the
// save, the whole health check) by wall time, the thread's processor time beside it. The goals
// are printed at the end.
#include "mainwindow/MainForm.h"

#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "lockscreen/LockScreen.h"
#include "mainwindow/VaultView.h"
#include "support/GoalTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int EntryCount = 100000;
constexpr int CategoryCount = 1000;
constexpr std::string_view Password = "benchmark password";

std::unique_ptr<TVaultEntry> BenchEntry(int n)
{
    const std::string number = std::to_string(n);
    auto entry = std::make_unique<TVaultEntry>();
    entry->Title = ("Account " + number + " at a rather long service name").c_str();
    entry->Username = ("user" + number + "@example.org").c_str();
    entry->Url = ("https://service" + number + ".example.com/login").c_str();
    entry->Category = ("Category " + std::to_string(n % CategoryCount)).c_str();
    entry->Notes = n % 5 == 0 ? "Recovery codes are in the drawer." : "";
    entry->Password = ("pw-" + number + "-Xq7!vR2#").c_str();
    entry->Modified = 45000.5;
    return entry;
}

// The vault file (the default iteration count) and the window, made once for every benchmark.
class TBenchWindow {
public:
    TBenchWindow()
    {
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        file_ = (dataHome_.path() + "/bench.khw").toStdString();
        {
            TVault vault;
            vault.CreateNew(file_, Password);
            for (int i = 0; i < EntryCount - 1; ++i) {
                vault.AddEntry(BenchEntry(int((std::uint32_t(i) * 2654435761u) % std::uint32_t(EntryCount))));
            }
            vault.SortByTitle();
            auto added = BenchEntry(EntryCount);
            added->Title = "Added last, out of order";
            vault.AddEntry(std::move(added));
            vault.Save();
        }
        form_ = std::make_unique<TMainForm>();
        form_->show();
        QCoreApplication::processEvents();
    }

    TMainForm& Form() { return *form_; }

    // Enter on the lock screen with the password typed; returns when the events it set off
    // (the vault view's layout and paint) are done.
    void Unlock()
    {
        TLockScreen* screen = form_->LockScreen();
        screen->SetVaultFile(QString::fromStdString(file_));
        screen->PasswordBox()->SetText(QString::fromUtf8(Password.data(), qsizetype(Password.size())));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(screen->PasswordBox()->Edit(), &press);
        QCoreApplication::processEvents();
    }

    void EnsureOpen()
    {
        if (!form_->Session().IsOpen()) {
            Unlock();
        }
        if (!form_->Session().IsOpen()) {
            throw std::runtime_error("the benchmark vault did not open");
        }
    }

private:
    QTemporaryDir dataHome_;
    std::string file_;
    std::unique_ptr<TMainForm> form_;
};

// Freed in main, before the application object it needs.
std::unique_ptr<TBenchWindow> benchWindow;

TBenchWindow& BenchWindow()
{
    if (!benchWindow) {
        benchWindow = std::make_unique<TBenchWindow>();
    }
    return *benchWindow;
}

void BM_EnterToVaultPainted(benchmark::State& state)
{
    TBenchWindow& window = BenchWindow();
    for (auto _ : state) {
        state.PauseTiming();
        window.Form().Lock();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const goals::TCost cost = goals::Measure([&] { window.Unlock(); });
        goals::AddSample("enter.cpu", cost.CpuMs);
        goals::AddSample("enter.wall", cost.WallMs);
    }
    state.counters["listed"] = window.Form().View()->EntryList()->Count();
}

// The steps after the entry dialog's Save (TEntryCommands::EditEntry): the vault saved, the
// sidebar and the list refreshed on the edited entry; then the events until the window is painted
// and takes input again.
void BM_EditSavedAndAnswering(benchmark::State& state)
{
    TBenchWindow& window = BenchWindow();
    window.EnsureOpen();
    TMainForm& form = window.Form();
    int edits = 0;
    for (auto _ : state) {
        TVaultEntry* entry = form.View()->SelectedEntry();
        if (entry == nullptr) {
            state.SkipWithError("no entry selected");
            break;
        }
        entry->Notes = ("Edited " + std::to_string(++edits)).c_str();
        const goals::TCost cost = goals::Measure([&] {
            form.SaveVault();
            form.View()->FillNavigationAfter(entry);
            form.RefreshList(entry);
            QCoreApplication::processEvents();
        });
        goals::AddSample("edit.cpu", cost.CpuMs);
        goals::AddSample("edit.wall", cost.WallMs);
    }
}

// One key as the user types it: press and release through the application, then the events
// that follow (the filter, the list and the repaint).
void Keystroke(QLineEdit* edit, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    QCoreApplication::processEvents();
}

// Each iteration times one keystroke: a character typed after the text already in the box. The
// Backspace that restores the box runs outside the timing.
void SearchKeystroke(benchmark::State& state, const char* sample, const QString& before, int key, const QString& typed)
{
    TBenchWindow& window = BenchWindow();
    window.EnsureOpen();
    TMainForm& form = window.Form();
    QLineEdit* edit = form.View()->SearchBox()->Edit();
    edit->setText(before);
    QCoreApplication::processEvents();
    int listed = 0;
    for (auto _ : state) {
        const goals::TCost cost = goals::Measure([&] { Keystroke(edit, key, typed); });
        goals::AddSample(sample, cost.CpuMs);
        state.PauseTiming();
        listed = form.View()->EntryList()->Count();
        Keystroke(edit, Qt::Key_Backspace, QString());
        state.ResumeTiming();
    }
    edit->clear();
    QCoreApplication::processEvents();
    state.counters["listed_after_typing"] = listed;
}

// The first letter in an empty box: every entry still matches.
void BM_SearchFirstLetter(benchmark::State& state)
{
    SearchKeystroke(state, "search.first", QString(), Qt::Key_A, "a");
}

// A narrowing digit: a few hundred entries match.
void BM_SearchNarrowing(benchmark::State& state)
{
    SearchKeystroke(state, "search.narrowing", "account 4", Qt::Key_2, "2");
}

// A letter that matches nothing, so the empty state shows.
void BM_SearchNoMatch(benchmark::State& state)
{
    SearchKeystroke(state, "search.none", "drawer", Qt::Key_Z, "z");
}

// The sidebar's rows: the categories with their counts (and the other rows).
void BM_FillSidebarRows(benchmark::State& state)
{
    TBenchWindow& window = BenchWindow();
    window.EnsureOpen();
    for (auto _ : state) {
        const goals::TCost cost = goals::Measure([&] { window.Form().View()->FillNavigationRows(); });
        goals::AddSample("sidebar.rows.cpu", cost.CpuMs);
    }
}

// What an edit, addition or deletion of one entry runs: that entry's password health worked out
// again (here an edit of its password, so reuse counts move), then the rows.
void BM_FillSidebarAfterEdit(benchmark::State& state)
{
    TBenchWindow& window = BenchWindow();
    window.EnsureOpen();
    TVaultEntry* entry = window.Form().View()->SelectedEntry();
    if (entry == nullptr) {
        state.SkipWithError("no entry selected");
        return;
    }
    int edits = 0;
    for (auto _ : state) {
        entry->Password = ++edits % 2 == 0 ? "pw-1-Xq7!vR2#" : "a new password";
        const goals::TCost cost = goals::Measure([&] { window.Form().View()->FillNavigationAfter(entry); });
        goals::AddSample("sidebar.edit.cpu", cost.CpuMs);
    }
}

// What every import, merge and category change runs: the password health check of every entry,
// then the rows.
void BM_FillSidebarWithHealthCheck(benchmark::State& state)
{
    TBenchWindow& window = BenchWindow();
    window.EnsureOpen();
    for (auto _ : state) {
        const goals::TCost cost = goals::Measure([&] { window.Form().FillNavigation(); });
        goals::AddSample("sidebar.cpu", cost.CpuMs);
        goals::AddSample("sidebar.wall", cost.WallMs);  // the check shares a large vault with a second thread
    }
}

BENCHMARK(BM_EnterToVaultPainted)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EditSavedAndAnswering)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SearchFirstLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNarrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSidebarRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSidebarAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillSidebarWithHealthCheck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchWindow.reset();

    std::printf("\nGoals (medians of every timed run; the window thread's processor time, or wall time where a second "
                "thread shares the work):\n");
    goals::ReportTime("Enter -> vault view painted, 100 000 entries, derivation included", "enter.cpu", "enter.wall",
                      250);
    goals::ReportTime("one edit -> saved (fsync) -> window painted and answering", "edit.cpu", "edit.wall", 250);
    // The search goal holds for every keystroke: judged on the slowest of the three kinds.
    double slowest = -1;
    std::string slowestName;
    for (const char* name : {"search.first", "search.narrowing", "search.none"}) {
        if (goals::HasSamples(name) && goals::Median(name) > slowest) {
            slowest = goals::Median(name);
            slowestName = name;
        }
    }
    if (slowest >= 0) {
        goals::ReportTime("search keystroke -> list repainted (slowest kind: " + slowestName.substr(7) + ")",
                          slowestName, "", 16);
    }
    goals::ReportTime("filling the sidebar, 100 000 entries in 1 000 categories", "sidebar.rows.cpu", "", 20);
    goals::ReportTime("  the same after an edit, add or delete, with that entry's health check", "sidebar.edit.cpu", "",
                      20);
    goals::ReportTime("  the same after an import or merge, with every entry's health check", "sidebar.cpu",
                      "sidebar.wall", 20);
    benchmark::Shutdown();
    return 0;
}
