// TOtpCard: the field card of an entry's one-time code. It shows the current code in two groups
// ("123 456"), the seconds left as a small ring that empties, and in the last five seconds of a
// period the next code beside the current one. It reads the time itself (a clock the tests can
// replace) and repaints only itself: the code changes on the period boundary, the ring on every
// tick. It holds the decoded secret only while a link is shown.
#pragma once

#include "controls/FieldCard.h"

#include "store/OtpUri.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class QTimer;

// Milliseconds since 1970-01-01 UTC.
using TUnixClock = std::function<std::int64_t()>;

// Seconds before the boundary during which the next code shows.
inline constexpr std::int32_t OtpNextCodeSeconds = 5;

class TOtpCard : public TFieldCard {
    Q_OBJECT

public:
    // Caption "ONE-TIME CODE", the shield tile, a monospaced value; no link yet.
    explicit TOtpCard(QWidget* parent = nullptr);
    ~TOtpCard() override;

    // Shows the code of the otpauth:// link and starts the ticking. A link that does not read
    // (ParseOtpUri refuses it) shows the dash, like an empty one.
    void SetLink(std::string_view uri);
    // Wipes the secret and the codes and stops the ticking.
    void Clear();
    bool HasCode() const { return parameters_ != nullptr; }

    // The code at the clock's time (digits only, for copying); empty without a code.
    TSecretString CurrentCode() const;
    // The next code as shown (grouped), empty outside the last seconds of a period.
    const TSecretString& NextCode() const { return next_; }
    // Seconds until the code changes, 0 without a code.
    std::int32_t SecondsLeft() const;
    // The share of the period still to run, 1 right after the boundary, towards 0 before the next.
    float RingFraction() const;

    // Brings the card to the clock's time; the card's timer calls it four times a second.
    void Tick();
    QTimer* Timer() const { return timer_; }

    // Test seam: the clock the card reads; an empty function restores the system clock.
    void SetClockForTesting(TUnixClock clock);

protected:
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;

private:
    std::int64_t NowMs() const;
    QRect RingRect() const;
    void Recompute(std::int64_t seconds);

    std::unique_ptr<TOtpParameters> parameters_;
    TSecretString next_;
    std::int64_t shownStep_ = -1;
    bool showingNext_ = false;
    std::int64_t lastMs_ = 0;
    TUnixClock clock_;
    QTimer* timer_ = nullptr;
};
