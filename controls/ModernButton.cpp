#include "controls/ModernButton.h"

#include "controls/Accessibility.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultWidth = 110;
constexpr int DefaultHeight = 38;
constexpr int CornerRadius = 9;
constexpr int IconSize = 16;
constexpr int IconTextGap = 8;
constexpr int ContentInset = 12;  // content start with left or right alignment
constexpr int TextRightInset = 4;
constexpr int FitPadding = 16;  // on each side, for FitWidth
constexpr int FocusInset = 3;   // a strong fill shrinks by this to leave room for the focus ring

constexpr float PressedMix = 0.20f;
constexpr float DisabledFillMix = 0.50f;
constexpr float DisabledTextMix = 0.55f;
constexpr float DangerHoverMix = 0.12f;

bool IsBoldKind(TButtonKind kind)
{
    return kind == bkPrimary || kind == bkDanger;
}

// Kinds whose fill is as strong as an accent ring: their focus ring is drawn outside the fill.
bool HasStrongFill(TButtonKind kind)
{
    return kind == bkPrimary || kind == bkDanger;
}

}  // namespace

TButtonLook ButtonLook(TButtonKind kind, const TButtonState& state, TColor backdrop, int height)
{
    TButtonLook look;
    look.Fill = Palette.Surface;
    look.TextColor = Palette.Text;
    look.Radius = float(Scale(CornerRadius));

    switch (kind) {
    case bkPrimary:
        look.Fill = state.Hovered ? Palette.AccentHover : Palette.Accent;
        look.TextColor = Palette.OnAccent;
        look.Bold = true;
        break;
    case bkSecondary:
        look.Fill = state.Hovered ? Palette.SurfaceAlt : Palette.Surface;
        look.Outline = true;
        break;
    case bkGhost:
        look.FillDrawn = state.Hovered || state.Pressed;
        look.Fill = Palette.SurfaceAlt;
        look.TextColor = state.Hovered ? Palette.Text : Palette.TextMuted;
        break;
    case bkDangerGhost:
        look.FillDrawn = state.Hovered;
        look.Fill = Palette.DangerSoft;
        look.TextColor = Palette.Danger;
        break;
    case bkDanger:
        look.Fill = state.Hovered ? MixColor(Palette.Danger, White, DangerHoverMix) : Palette.Danger;
        look.TextColor = White;
        look.Bold = true;
        break;
    case bkChip:
        look.Fill = state.Hovered ? Palette.AccentSoft : Palette.SurfaceAlt;
        look.Radius = float(height) * 0.5f;
        break;
    case bkSegment:
        look.FillDrawn = state.Hovered || state.Checked;
        look.Fill = state.Checked ? Palette.AccentSoft : Palette.SurfaceAlt;
        look.TextColor = (state.Checked || state.Hovered) ? Palette.Text : Palette.TextMuted;
        break;
    }

    if (state.Pressed) {
        look.Fill = MixColor(look.Fill, backdrop, PressedMix);
    }
    if (!state.Enabled) {
        look.Fill = MixColor(look.Fill, backdrop, DisabledFillMix);
        look.TextColor = MixColor(look.TextColor, backdrop, DisabledTextMix);
    }
    return look;
}

TModernButton::TModernButton(QWidget* parent) : TThemedControl(parent)
{
    // Reached with Tab; a mouse click does not move the keyboard focus onto a button.
    setFocusPolicy(Qt::TabFocus);
    resize(Scale(DefaultWidth), Scale(DefaultHeight));
    setCursor(Qt::PointingHandCursor);
}

void TModernButton::SetKind(TButtonKind kind)
{
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    update();
}

void TModernButton::SetGlyph(int glyph)
{
    if (glyph == glyph_) {
        return;
    }
    glyph_ = glyph;
    update();
}

void TModernButton::SetChecked(bool checked)
{
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    update();
    NotifyChecked(*this);
}

void TModernButton::FitWidth()
{
    int w = 2 * Scale(FitPadding);
    if (glyph_ != 0) {
        w += Scale(IconSize);
    }
    if (!Caption().isEmpty()) {
        w += TextWidthOf(Caption(), FontSize, IsBoldKind(kind_), false);
        if (glyph_ != 0) {
            w += Scale(IconTextGap);
        }
    } else if (glyph_ != 0) {
        w = height();
    }
    resize(w, height());
}

void TModernButton::Click()
{
    if (!isEnabled()) {
        return;
    }
    // The handler may close the window or even delete the button.
    QPointer<TModernButton> self(this);
    if (OnClick) {
        const TNotifyEvent handler = OnClick;
        handler();
    }
    if (self == nullptr || ModalResult == 0) {
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->done(ModalResult);
    }
}

TButtonLook TModernButton::CurrentLook() const
{
    const TButtonState state{hovered_, pressed_, checked_, isEnabled()};
    return ButtonLook(kind_, state, BackdropColor(), height());
}

TModernButton::TContentLayout TModernButton::LayoutContent(bool bold) const
{
    TContentLayout content;
    content.IconSize = glyph_ != 0 ? Scale(IconSize) : 0;
    content.TextWidth = Caption().isEmpty() ? 0 : TextWidthOf(Caption(), FontSize, bold, false);
    content.Gap = (content.IconSize > 0 && content.TextWidth > 0) ? Scale(IconTextGap) : 0;
    const int contentWidth = content.IconSize + content.Gap + content.TextWidth;
    switch (Alignment) {
    case 0:
        content.StartX = Scale(ContentInset);
        break;
    case 1:
        content.StartX = width() - Scale(ContentInset) - contentWidth;
        break;
    default:
        content.StartX = (width() - contentWidth) / 2;
        break;
    }
    // Content wider than the button starts at the left inset, so that a caption too long for its
    // button keeps its beginning and ends in the ellipsis rather than losing its first letters.
    if (content.StartX < 0) {
        content.StartX = Scale(ContentInset);
    }
    return content;
}

void TModernButton::PaintShapes(TLayer& layer)
{
    const TButtonLook look = CurrentLook();
    const auto w = float(width());
    const auto h = float(height());
    if (hasFocus() && HasStrongFill(kind_)) {
        // An accent ring would vanish on an accent or danger fill: the ring takes the text colour
        // of the page and the fill shrinks inside it, with a gap of the backdrop between them.
        const auto inset = float(Scale(FocusInset));
        StrokeRoundRect(layer, 0, 0, w, h, look.Radius, Palette.Text, 2.0f);
        FillRoundRect(layer, inset, inset, w - inset, h - inset, std::max(look.Radius - inset, 0.0f), look.Fill);
    } else {
        if (look.FillDrawn) {
            FillRoundRect(layer, 0, 0, w, h, look.Radius, look.Fill);
        }
        if (look.Outline) {
            StrokeRoundRect(layer, 0, 0, w, h, look.Radius, Palette.Border, 1.0f);
        }
        if (hasFocus()) {
            StrokeRoundRect(layer, 0, 0, w, h, look.Radius, Palette.Accent, 2.0f);
        }
    }

    const TContentLayout content = LayoutContent(look.Bold);
    if (content.IconSize > 0) {
        DrawIcon(layer, glyph_, float(content.StartX), (h - float(content.IconSize)) * 0.5f, float(content.IconSize),
                 look.TextColor);
    }
}

void TModernButton::PaintText(QPainter& canvas)
{
    const TButtonLook look = CurrentLook();
    const TContentLayout content = LayoutContent(look.Bold);
    if (content.TextWidth <= 0) {
        return;
    }
    const int left = content.StartX + content.IconSize + content.Gap;
    DrawTextIn(canvas, RectLTRB(left, 0, width() - Scale(TextRightInset), height()), Caption(), FontSize, look.Bold,
               look.TextColor, ahLeft, avCenter, false, false);
}

void TModernButton::SetHovered(bool hovered)
{
    hovered_ = hovered;
    if (!hovered) {
        pressed_ = false;
    }
    update();
}

void TModernButton::enterEvent(QEnterEvent* event)
{
    TThemedControl::enterEvent(event);
    SetHovered(true);
}

void TModernButton::leaveEvent(QEvent* event)
{
    TThemedControl::leaveEvent(event);
    SetHovered(false);
}

void TModernButton::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        clickArmed_ = true;
        update();
    }
}

void TModernButton::mouseMoveEvent(QMouseEvent* event)
{
    TThemedControl::mouseMoveEvent(event);
    // While a button is held Qt keeps sending moves here and delays the leave event until the
    // release, so leaving and coming back are noticed here.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hovered_) {
        SetHovered(inside);
    }
}

void TModernButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool clicks =
        event->button() == Qt::LeftButton && clickArmed_ && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        clickArmed_ = false;
    }
    pressed_ = false;
    update();
    TThemedControl::mouseReleaseEvent(event);
    if (clicks) {
        Click();
    }
}

void TModernButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        Click();
        return;
    default:
        TThemedControl::keyPressEvent(event);
        return;
    }
}

void TModernButton::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    update();
}

void TModernButton::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}

void TModernButton::changeEvent(QEvent* event)
{
    TThemedControl::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            pressed_ = false;
            clickArmed_ = false;
        }
        update();
    }
}
