/*
 * Turns a one-time-code link into a ticking display. SetLink parses the link into parameters_ and
 * starts the timer; from then on each Tick stores the clock's time in lastMs_ and calls Recompute
 * only when the time step or the next-code phase changes. Painting works from that stored time and
 * the cached strings, so ring, number and colour agree with one another. Clear is the common way
 * back to the empty state, and a null parameters_ marks that state throughout.
 */
#include "controls/OtpCard.h"

#include "theme/SecretText.h"

#include <QDateTime>
#include <QPainter>
#include <QPointF>
#include <QTimer>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int TickMs = 250;
constexpr int RingSize = 24;
constexpr int RingGap = 6;  // between the ring and the text right edge
constexpr float RingPen = 2.5f;
constexpr int RingTextSize = 7;  // points
constexpr int ValueLeft = 48;
constexpr int ValueTop = 30;
constexpr int ValueBottomInset = 10;
constexpr int ValueSize = 11;  // points, the card's value size
constexpr int NextGap = 18;    // between the code and the next code
constexpr int NextSize = 9;    // points
constexpr int ArcSegments = 48;

// Rounds towards minus infinity, where C++ division rounds towards zero: -1500 / 1000 gives -1
// with a remainder, so the result is -2, while -2000 / 1000 stays -2. b must not be zero.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

TOtpCard::TOtpCard(QWidget* parent) : TFieldCard(parent), timer_(new QTimer(this))
{
    LabelText = QStringLiteral("ONE-TIME CODE");
    Glyph = glShield;
    Mono = true;
    timer_->setInterval(TickMs);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TOtpCard::~TOtpCard()
{
    // The secret has to be overwritten before the members free their memory. The timer is a child
    // object and still exists here, so Clear can stop it.
    Clear();
}

void TOtpCard::SetLink(std::string_view uri)
{
    // Clearing comes first so that the old secret is gone even when the new link is refused.
    Clear();
    if (!uri.empty()) {
        try {
            parameters_ = std::make_unique<TOtpParameters>(ParseOtpUri(uri));
        } catch (const EOtpError&) {
            parameters_.reset();
        }
    }
    if (parameters_ != nullptr) {
        // Ticking once by hand shows the code at once instead of after the first interval.
        Tick();
        timer_->start();
    }
    update();
}

void TOtpCard::Clear()
{
    timer_->stop();
    if (parameters_ != nullptr) {
        // Releasing the memory alone would leave the secret's bytes in it, so they are overwritten
        // before the reset.
        SecureZero(parameters_->Secret.data(), parameters_->Secret.size());
        parameters_.reset();
    }
    WipeString(next_);
    SetValue("");
    // Tick clamps the time to zero or later, so no real step equals -1 and the first Tick after a
    // new link must recompute.
    shownStep_ = -1;
    showingNext_ = false;
}

void TOtpCard::SetClockForTesting(TUnixClock clock)
{
    clock_ = std::move(clock);
}

std::int64_t TOtpCard::NowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// Reads the clock afresh rather than lastMs_, so a copied code is right even when a boundary has
// passed since the last tick.
TSecretString TOtpCard::CurrentCode() const
{
    if (parameters_ == nullptr) {
        return {};
    }
    const std::int64_t seconds = std::max<std::int64_t>(FloorDiv(NowMs(), 1000), 0);
    return OtpCodeAt(*parameters_, seconds);
}

std::int32_t TOtpCard::SecondsLeft() const
{
    if (parameters_ == nullptr) {
        return 0;
    }
    return OtpSecondsLeft(*parameters_, std::max<std::int64_t>(FloorDiv(lastMs_, 1000), 0));
}

float TOtpCard::RingFraction() const
{
    if (parameters_ == nullptr) {
        return 0.0f;
    }
    const std::int64_t periodMs = std::int64_t(parameters_->Period) * 1000;
    // With a period of 30 s and lastMs_ at 45000, 15000 ms have passed and the fraction is 0.5.
    const std::int64_t intoPeriod = lastMs_ - FloorDiv(lastMs_, periodMs) * periodMs;
    return float(double(periodMs - intoPeriod) / double(periodMs));
}

void TOtpCard::Tick()
{
    if (parameters_ == nullptr) {
        return;
    }
    lastMs_ = std::max<std::int64_t>(NowMs(), 0);
    const std::int64_t seconds = FloorDiv(lastMs_, 1000);
    const std::int64_t step = seconds / parameters_->Period;
    const bool showNext = OtpSecondsLeft(*parameters_, seconds) <= OtpNextCodeSeconds;
    // Both conditions are needed: the step changes at the boundary, the phase a few seconds before
    // it.
    if (step != shownStep_ || showNext != showingNext_) {
        Recompute(seconds);
        update();
        return;
    }
    // Only the ring moves between boundaries.
    update(RingRect().adjusted(-2, -2, 2, 2));
}

// Needs parameters_ to be set; Tick checks that. With a period of 30, second 59 is step 1 with one
// second left, so the next code is computed for second 60, the start of step 2.
void TOtpCard::Recompute(std::int64_t seconds)
{
    shownStep_ = seconds / parameters_->Period;
    showingNext_ = OtpSecondsLeft(*parameters_, seconds) <= OtpNextCodeSeconds;
    TSecretString code = OtpCodeAt(*parameters_, seconds);
    TSecretString grouped = GroupOtpCode(code);
    SetValue(grouped);
    WipeString(code);
    WipeString(grouped);
    // Wiped in either phase, so that no outdated next code remains once the boundary has passed.
    WipeString(next_);
    if (showingNext_) {
        TSecretString next = OtpCodeAt(*parameters_, (shownStep_ + 1) * parameters_->Period);
        next_ = GroupOtpCode(next);
        WipeString(next);
    }
}

QRect TOtpCard::RingRect() const
{
    const int size = Scale(RingSize);
    const int right = TextRight() - Scale(RingGap);
    return QRect(right - size, (height() - size) / 2, size, size);
}

void TOtpCard::PaintShapes(TLayer& layer)
{
    TFieldCard::PaintShapes(layer);
    if (parameters_ == nullptr) {
        return;
    }
    const QRectF ring = QRectF(RingRect());
    // Scaling 100 and dividing again keeps the pen's fraction: at 150 % the width is 3.75.
    const float pen = RingPen * float(Scale(100)) / 100.0f;
    // Half the pen is taken off because a stroke straddles its path; the ring thus stays inside
    // its rectangle.
    const float radius = float(ring.width()) / 2.0f - pen / 2.0f;
    const auto cx = float(ring.center().x());
    const auto cy = float(ring.center().y());
    StrokeEllipse(layer, cx, cy, radius, radius, ToPixel(MixColor(Palette.Border, Palette.Surface, 0.3f)), pen);

    // What is left of the period, clockwise from twelve o'clock; it shrinks towards twelve.
    const float fraction = RingFraction();
    // At least one segment gives the polyline two points. The fraction never exceeds 1, so
    // segments stays within ArcSegments and the array, which holds one point more, suffices.
    const int segments = std::max(1, int(std::ceil(float(ArcSegments) * fraction)));
    std::array<QPointF, ArcSegments + 1> points;
    const double sweep = 2.0 * std::numbers::pi * double(fraction);
    for (int i = 0; i <= segments; ++i) {
        const double angle = -std::numbers::pi / 2.0 + sweep * double(i) / double(segments);
        points[std::size_t(i)] = QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    const TColor arc = SecondsLeft() <= OtpNextCodeSeconds ? Palette.Warning : Palette.Accent;
    StrokePolyline(layer, std::span<const QPointF>(points.data(), std::size_t(segments) + 1), ToPixel(arc), pen);
}

void TOtpCard::PaintText(QPainter& canvas)
{
    TFieldCard::PaintText(canvas);
    if (parameters_ == nullptr) {
        return;
    }
    DrawTextIn(canvas, RingRect(), QString::number(SecondsLeft()), RingTextSize, false, Palette.TextMuted, ahCenter,
               avCenter, false, false);
    if (next_.empty()) {
        return;
    }
    QString shown = FromUtf8(Value());
    // The next code starts after the measured width of the current one, so this must use the size
    // and face in which the value is drawn.
    const int left = Scale(ValueLeft) + TextWidthOf(shown, ValueSize, false, true) + Scale(NextGap);
    WipeQString(shown);
    QString next = QStringLiteral("Next ") + FromUtf8(next_);
    DrawTextIn(canvas,
               RectLTRB(left, Scale(ValueTop), RingRect().left() - Scale(RingGap), height() - Scale(ValueBottomInset)),
               next, NextSize, false, Palette.TextFaint, ahLeft, avCenter, false, false);
    WipeQString(next);
}
