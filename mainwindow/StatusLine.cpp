/*
 * Runs the strip on one deadline and one flag: a message sets restoreAt_, and Tick brings the
 * summary back once the clock has passed it. Holding the strip blocks messages and Tick, but not a
 * direct ShowSummary.
 */
#include "mainwindow/StatusLine.h"

#include "controls/ToastBar.h"

#include <chrono>

namespace {

std::uint64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

TStatusLine::TStatusLine(TToastBar& strip) : strip_(strip), clock_(SteadyMilliseconds) {}

void TStatusLine::ShowSummary()
{
    const QString text = Summary ? Summary() : QString();
    if (text.isEmpty()) {
        return;
    }
    // The summary stays on the strip; it is read with the strip, not announced each time it returns.
    strip_.SetStatus(text, SummaryKind ? SummaryKind() : tkSuccess, -1.0f, false);
    restoreAt_ = 0;
}

void TStatusLine::ShowMessage(const QString& text, int kind, std::uint64_t duration)
{
    if (held_) {
        return;
    }
    strip_.SetStatus(text, kind, -1.0f);
    restoreAt_ = Now() + duration;
}

void TStatusLine::Tick()
{
    // The comparison is strict: a message shown at 1000 for 3000 ms survives a tick at 4000 and
    // goes at 4200.
    if (!held_ && restoreAt_ != 0 && restoreAt_ < Now()) {
        ShowSummary();
    }
}

void TStatusLine::ShowHeld(const QString& text, int kind, float progress)
{
    strip_.SetStatus(text, kind, progress);
}
