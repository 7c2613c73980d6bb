// Live search in the main window on Qt's offscreen platform, with a vault of 100 000 entries
// open: one keystroke in the search box runs the filter over every entry, sorts the vault,
// reloads the entry list, fills the details pane and repaints what changed.
#include "mainwindow/MainForm.h"

#include "controls/EntryList.h"
#include "controls/InputFrame.h"
#include "lockscreen/LockScreen.h"
#include "mainwindow/VaultView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

constexpr int EntryCount = 100000;

// The window with the vault open and filled; built once for every benchmark.
class TOpenForm {
public:
    TOpenForm()
    {
        qputenv("XDG_DATA_HOME", dataHome_.path().toUtf8());
        form_ = std::make_unique<TMainForm>();
        form_->Vault().SetNewKeyIterations(MinIterations);
        form_->show();
        TLockScreen* screen = form_->LockScreen();
        screen->PasswordBox()->SetText("benchmark password");
        screen->ConfirmBox()->SetText("benchmark password");
        screen->Submit();

        // Entries in random title order, so the first sort has work to do.
        TVault& vault = form_->Vault();
        for (int i = 0; i < EntryCount; ++i) {
            const int n = int((std::uint32_t(i) * 2654435761u) % std::uint32_t(EntryCount));
            const std::string number = std::to_string(n);
            auto entry = std::make_unique<TVaultEntry>();
            entry->Title = ("Account " + number + " at a rather long service name").c_str();
            entry->Username = ("user" + number + "@example.org").c_str();
            entry->Url = ("https://service" + number + ".example.com/login").c_str();
            entry->Category = n % 2 == 0 ? "Work" : "Personal";
            entry->Notes = n % 5 == 0 ? "Recovery codes are in the drawer." : "";
            entry->Password = ("pw-" + number).c_str();
            entry->Modified = 45000.5;
            vault.AddEntry(std::move(entry));
        }
        form_->FillNavigation();
        form_->RefreshList(nullptr);
        QCoreApplication::processEvents();
    }

    TMainForm& Form() { return *form_; }

private:
    QTemporaryDir dataHome_;
    std::unique_ptr<TMainForm> form_;
};

// Freed in main, before the application object it needs.
std::unique_ptr<TOpenForm> openForm;

TOpenForm& OpenForm()
{
    if (!openForm) {
        openForm = std::make_unique<TOpenForm>();
    }
    return *openForm;
}

// One key as the user types it: press and release through the application, then the repaint.
void Keystroke(QLineEdit* edit, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    QCoreApplication::processEvents();
}

// Each iteration is two keystrokes: a character typed after the text already in the box, then
// Backspace. The counter gives the mean time of one keystroke.
void SearchKeystrokes(benchmark::State& state, const QString& before, int key, const QString& typed)
{
    TMainForm& form = OpenForm().Form();
    QLineEdit* edit = form.View()->SearchBox()->Edit();
    edit->setText(before);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        Keystroke(edit, key, typed);
        Keystroke(edit, Qt::Key_Backspace, QString());
    }
    state.counters["listed_after_typing"] = double([&] {
        Keystroke(edit, key, typed);
        const int count = form.View()->EntryList()->Count();
        Keystroke(edit, Qt::Key_Backspace, QString());
        return count;
    }());
    state.counters["keystrokes"] = benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariant);
}

// The first letter in an empty box: every entry still matches.
void BM_SearchFirstLetter(benchmark::State& state)
{
    SearchKeystrokes(state, QString(), Qt::Key_A, "a");
}

// A narrowing digit: a few hundred entries match.
void BM_SearchNarrowing(benchmark::State& state)
{
    SearchKeystrokes(state, "account 4", Qt::Key_2, "2");
}

// A letter that matches nothing, so the empty state shows.
void BM_SearchNoMatch(benchmark::State& state)
{
    SearchKeystrokes(state, "drawer", Qt::Key_Z, "z");
}

BENCHMARK(BM_SearchFirstLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNarrowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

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
    benchmark::Shutdown();
    openForm.reset();
    return 0;
}
