// TClipboardGuard: copying a secret to the clipboard and taking it back. A copy carries the
// password-manager hint, only its SHA-256 digest is kept, a countdown runs in the status strip,
// and when it runs out (or the vault locks, or the program quits) the clipboard is emptied, but
// only while it still holds what was copied here.
#pragma once

#include "crypto/VaultCrypto.h"

#include <QString>

#include <cstdint>
#include <string_view>

class TStatusLine;

inline constexpr std::uint64_t ClipboardCountdown = 20000;       // ms from a copy to the clearing, by default
inline constexpr std::uint64_t ClipboardClearedDuration = 2500;  // ms "Clipboard cleared" stays

class TClipboardGuard {
public:
    // The countdown shows in the status line and runs on its clock.
    explicit TClipboardGuard(TStatusLine& status) : status_(status) {}
    ~TClipboardGuard() { Clear(); }
    TClipboardGuard(const TClipboardGuard&) = delete;
    TClipboardGuard& operator=(const TClipboardGuard&) = delete;

    // Puts a non-empty text on the clipboard and starts the countdown; an empty one only reports
    // "<label> is empty" (silently while a countdown runs, which it leaves untouched).
    void Copy(std::string_view text, const QString& label);
    // One tick of the status timer: the countdown's next step, clearing when it has run out.
    void Tick();
    // Ends a pending countdown, emptying the clipboard when it still holds the copied text.
    void Clear() noexcept;

    // The time from a copy to the clearing, in ms; the next copy counts it.
    void SetCountdown(std::uint64_t countdown) { countdown_ = countdown; }
    std::uint64_t Countdown() const { return countdown_; }

    bool Pending() const { return pending_; }
    std::uint64_t Deadline() const { return deadline_; }
    const TSHA256Digest& Digest() const { return digest_; }

private:
    void Step();

    TStatusLine& status_;
    TSHA256Digest digest_{};
    bool pending_ = false;
    std::uint64_t countdown_ = ClipboardCountdown;
    std::uint64_t deadline_ = 0;
};
