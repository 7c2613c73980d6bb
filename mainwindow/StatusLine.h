// TStatusLine: what the status strip says and for how long. The vault summary is the lasting
// text; a message replaces it for a few seconds, then the summary returns. A holder (the
// clipboard countdown) may take the strip for a while: messages are dropped until it lets go.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class TToastBar;

// Milliseconds of a monotonic clock.
using TTickSource = std::function<std::uint64_t()>;

inline constexpr int StatusTimerInterval = 200;               // ms between two ticks
inline constexpr std::uint64_t StatusMessageDuration = 3000;  // ms a message stays

class TStatusLine {
public:
    // Shows everything on the strip; the clock is a steady millisecond clock.
    explicit TStatusLine(TToastBar& strip);

    // The lasting text; an empty text (no vault open) leaves the strip as it is.
    std::function<QString()> Summary;
    // The summary's kind (tkSuccess while this is empty): tkError while it warns of something lasting.
    std::function<int()> SummaryKind;

    // Shows the summary now and ends any message.
    void ShowSummary();
    // A message of a kind (tkNeutral, tkSuccess, tkError) for `duration` ms; dropped while held.
    void ShowMessage(const QString& text, int kind, std::uint64_t duration = StatusMessageDuration);
    // One tick of the status timer: the summary returns once a message has run out.
    void Tick();

    // Taking the strip: Hold drops every message until Release. ShowHeld writes while held
    // (progress: a fraction, or below zero for none).
    void Hold() { held_ = true; }
    void ShowHeld(const QString& text, int kind, float progress);
    void Release() { held_ = false; }
    bool Held() const { return held_; }

    // When the shown message gives way to the summary; 0 while the summary shows.
    std::uint64_t RestoreAt() const { return restoreAt_; }
    std::uint64_t Now() const { return clock_(); }
    TToastBar& Strip() const { return strip_; }

    // Test seam: the clock of every timing here and in the holders that read Now().
    void SetClockForTesting(TTickSource clock) { clock_ = std::move(clock); }

private:
    TToastBar& strip_;
    TTickSource clock_;
    std::uint64_t restoreAt_ = 0;
    bool held_ = false;
};
