#include "controls/EntryList.h"

#include "controls/Accessibility.h"

#include "theme/SecretText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int RowDesignHeight = 62;
constexpr int ListPadding = 4;  // above the first row; twice this is added to the content height

constexpr int FillLeft = 8;
constexpr int FillRightInset = 12;
constexpr int FillInsetY = 2;
constexpr int FillRadius = 10;
constexpr int FocusRingInset = 2;  // the ring around an empty list, from its edges

constexpr int AvatarMargin = 12;  // the avatar's centre is 12 + 12 + 20 from the left
constexpr int AvatarOffset = 12;
constexpr int AvatarHalf = 20;
constexpr int AvatarRadius = 19;
constexpr int AvatarIconHalf = 10;
constexpr int AvatarIconSize = 20;
constexpr int TextGap = 14;  // from the avatar's edge to the text
constexpr int TextRightInset = 20;
constexpr int TitleTop = 11;
constexpr int MiddleShift = 2;  // the title ends and the detail line begins at RH / 2 + 2
constexpr int DetailBottomInset = 10;

constexpr int LabelHeight = 18;  // labels sit on the detail line, centred in it
constexpr int LabelPadding = 7;  // each side of the text
constexpr int LabelRadius = 9;
constexpr int LabelGap = 6;
constexpr float LabelFillMix = 0.18f;  // the role's colour over the row's backdrop
constexpr float LabelTextMix = 0.25f;  // the text colour into the role's colour

constexpr int ThumbLeftInset = 8;  // from the right edge
constexpr int ThumbRightInset = 3;
constexpr int ThumbMinHeight = 32;
constexpr int ThumbRadius = 3;
constexpr int ScrollStripWidth = 12;
constexpr float ThumbMix = 0.4f;

constexpr int EmptyCircleRise = 40;  // the circle's centre above the middle
constexpr int EmptyCircleRadius = 30;
constexpr int EmptyIconHalf = 14;
constexpr int EmptyIconRise = 54;
constexpr int EmptyIconSize = 28;
constexpr int EmptyTitleInset = 16;
constexpr int EmptyTitleHeight = 24;
constexpr int EmptyHintInset = 24;
constexpr int EmptyHintBottom = 70;

constexpr int AvatarFontSize = 12;
constexpr int TitleFontSize = 10;
constexpr int DetailFontSize = 9;
constexpr int EmptyTitleFontSize = 11;
constexpr int EmptyHintFontSize = 9;
constexpr int LabelFontSize = 8;

constexpr int WheelNotch = 120;

// Bytes of an entry text converted for a row: far more than a row can show, so that a text of
// megabytes costs a row no more than a line.
constexpr std::size_t MaxShownBytes = 8192;

// An entry text for the screen, its start only when it is long (cut at a character's first byte).
// The copy is not wiped; only texts that are shown anyway come here.
QString Shown(const TSecretString& text)
{
    std::string_view shown = text;
    if (shown.size() > MaxShownBytes) {
        std::size_t end = MaxShownBytes;
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) {
            --end;
        }
        shown = shown.substr(0, end);
    }
    return FromUtf8(shown);
}

// The avatar's fill: the entry's colour, else the automatic colour of its whole title.
TColor RowColour(const TVaultEntry& entry)
{
    TColor colour = NoColor;
    if (HexToColor(Shown(entry.Color), colour)) {
        return colour;
    }
    return AutoColor(std::string_view(entry.Title));
}

// The username, else the address, else the category (which may be empty).
const TSecretString& DetailOf(const TVaultEntry& entry)
{
    if (!entry.Username.empty()) {
        return entry.Username;
    }
    if (!entry.Url.empty()) {
        return entry.Url;
    }
    return entry.Category;
}

int AvatarCentreX()
{
    return Scale(AvatarMargin) + Scale(AvatarOffset) + Scale(AvatarHalf);
}

// The left edge of a row's title and detail line.
int LabelTextLeft()
{
    return AvatarCentreX() + Scale(AvatarRadius) + Scale(TextGap);
}

// Rounded to nearest with ties to even.
int RoundEven(double value)
{
    return int(std::nearbyint(value));
}

}  // namespace

TEntryList::TEntryList(QWidget* parent)
    : TThemedControl(parent), emptyTitle_(QStringLiteral("No entries yet")),
      emptyHint_(QStringLiteral("Click + to add your first password or key."))
{
    // Reached with Tab; a press takes the focus itself (see mousePressEvent).
    setFocusPolicy(Qt::TabFocus);
    // Hover follows the mouse without a button held.
    setMouseTracking(true);
}

// Geometry
// --------

int TEntryList::RowHeight()
{
    return Scale(RowDesignHeight);
}

int TEntryList::ContentHeight() const
{
    return RowHeight() * Count() + 2 * Scale(ListPadding);
}

int TEntryList::MaxScroll() const
{
    return std::max(ContentHeight() - height(), 0);
}

int TEntryList::RowTop(int index) const
{
    return Scale(ListPadding) + index * RowHeight() - scrollY_;
}

int TEntryList::RowAt(int y) const
{
    const int v = scrollY_ + y - Scale(ListPadding);
    if (v < 0) {
        return -1;
    }
    const int row = v / RowHeight();
    return row < Count() ? row : -1;
}

int TEntryList::PageSize() const
{
    return std::max(height() / RowHeight() - 1, 1);
}

int TEntryList::FirstVisibleRow() const
{
    return std::max((scrollY_ - Scale(ListPadding)) / RowHeight(), 0);
}

int TEntryList::LastVisibleRow() const
{
    return std::min((scrollY_ + height()) / RowHeight() + 1, Count() - 1);
}

bool TEntryList::ScrollBarShown() const
{
    return ContentHeight() > height();
}

int TEntryList::ThumbHeight() const
{
    const long long h = height();
    return std::max(int(h * h / ContentHeight()), Scale(ThumbMinHeight));
}

int TEntryList::ThumbTop() const
{
    const int maxScroll = MaxScroll();
    if (maxScroll <= 0) {
        return 0;
    }
    return RoundEven(double(height() - ThumbHeight()) * scrollY_ / maxScroll);
}

int TEntryList::ScrollStripLeft() const
{
    return width() - Scale(ScrollStripWidth);
}

// Content and selection
// ---------------------

void TEntryList::Raise(const TNotifyEvent& event)
{
    if (event) {
        const TNotifyEvent handler = event;
        handler();
    }
}

void TEntryList::ClampScroll()
{
    scrollY_ = std::min(std::max(scrollY_, 0), MaxScroll());
}

void TEntryList::SetScrollY(int scrollY)
{
    scrollY_ = scrollY;
    ClampScroll();
    update();
}

void TEntryList::EnsureVisible(int index)
{
    if (index < 0) {
        return;
    }
    const int top = Scale(ListPadding) + index * RowHeight();
    if (top < scrollY_) {
        scrollY_ = top;
    } else if (scrollY_ + height() < top + RowHeight()) {
        scrollY_ = top + RowHeight() - height();
    }
    ClampScroll();
}

void TEntryList::SetItemIndex(int index)
{
    index = std::max(std::min(index, Count() - 1), -1);
    if (index == itemIndex_) {
        return;
    }
    itemIndex_ = index;
    EnsureVisible(index);
    update();
    NotifyCurrentItem(*this, index);
    Raise(OnChange);
}

TVaultEntry* TEntryList::Selected() const
{
    if (itemIndex_ < 0 || itemIndex_ >= Count()) {
        return nullptr;
    }
    return entries_[std::size_t(itemIndex_)];
}

void TEntryList::SetEntries(std::span<TVaultEntry* const> source, const TVaultEntry* keep)
{
    const int oldIndex = itemIndex_;
    // Compared by address only: the entry may already be freed.
    const TVaultEntry* oldSelected = Selected();

    entries_.assign(source.begin(), source.end());
    labels_.clear();
    itemIndex_ = -1;
    if (keep != nullptr) {
        const auto found = std::find(entries_.begin(), entries_.end(), keep);
        if (found != entries_.end()) {
            itemIndex_ = int(found - entries_.begin());
        }
    }
    if (hoverIndex_ >= Count()) {
        hoverIndex_ = -1;
    }
    ClampScroll();
    if (itemIndex_ >= 0) {
        EnsureVisible(itemIndex_);
    }
    update();
    NotifyRowsChanged(*this);
    NotifyCurrentItem(*this, itemIndex_);

    // A different entry at the same position is a change of selection too.
    if (itemIndex_ != oldIndex || Selected() != oldSelected || keep == nullptr) {
        Raise(OnChange);
    }
}

void TEntryList::SetLabels(std::vector<std::vector<TEntryLabel>> labels)
{
    labels_ = std::move(labels);
    update();
}

void TEntryList::SetEmptyText(const QString& title, const QString& hint, int glyph)
{
    emptyTitle_ = title;
    emptyHint_ = hint;
    emptyGlyph_ = glyph;
    update();
}

std::vector<TEntryList::TPlacedLabel> TEntryList::PlaceLabels(int row, int textLeft, int textRight) const
{
    std::vector<TPlacedLabel> placed;
    if (row < 0 || row >= int(labels_.size())) {
        return placed;
    }
    const std::vector<TEntryLabel>& labels = labels_[std::size_t(row)];
    const int y = RowTop(row);
    const int lineTop = y + RowHeight() / 2 + Scale(MiddleShift);
    const int lineBottom = y + RowHeight() - Scale(DetailBottomInset);
    const int top = (lineTop + lineBottom - Scale(LabelHeight)) / 2;
    const auto widthOf = [](const QString& text) {
        return TextWidthOf(text, LabelFontSize, true, false) + 2 * Scale(LabelPadding);
    };
    int x = textLeft;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const int w = widthOf(labels[k].Text);
        // Room is kept for the "+N" label unless this is the last one.
        const int rest =
            k + 1 < labels.size() ? Scale(LabelGap) + widthOf("+" + QString::number(labels.size() - k - 1)) : 0;
        if (x + w + rest > textRight) {
            // This one and the rest are counted instead; the count is in the most urgent colour.
            const QString more = "+" + QString::number(labels.size() - k);
            if (x + widthOf(more) <= textRight) {
                int role = prTextMuted;
                for (std::size_t m = k; m < labels.size(); ++m) {
                    if (labels[m].Role == prDanger || (labels[m].Role == prWarning && role != prDanger)) {
                        role = labels[m].Role;
                    }
                }
                placed.push_back({RectLTRB(x, top, x + widthOf(more), top + Scale(LabelHeight)), {more, role}});
            }
            break;
        }
        placed.push_back({RectLTRB(x, top, x + w, top + Scale(LabelHeight)), labels[k]});
        x += w + Scale(LabelGap);
    }
    return placed;
}

// Input
// -----

void TEntryList::resizeEvent(QResizeEvent* event)
{
    TThemedControl::resizeEvent(event);
    ClampScroll();
}

void TEntryList::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    if (isEnabled() && focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    const QPoint pos = event->position().toPoint();
    pressOnScrollBar_ = ScrollBarShown() && pos.x() >= ScrollStripLeft();
    if (pressOnScrollBar_) {
        dragging_ = true;
        dragStartY_ = pos.y();
        dragStartScroll_ = scrollY_;
        const int thumbTop = ThumbTop();
        if (thumbTop <= pos.y() && pos.y() <= thumbTop + ThumbHeight()) {
            return;
        }
        // Beside the thumb: jump to the proportional place, and drag on from there.
        SetScrollY(RoundEven(double(MaxScroll()) * pos.y() / std::max(height(), 1)));
        dragStartScroll_ = scrollY_;
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Below the last row this selects nothing.
        SetItemIndex(RowAt(pos.y()));
    }
}

void TEntryList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's handling treats the second click as a press (which selects the row under it).
    QPointer<TEntryList> self(this);
    TThemedControl::mouseDoubleClickEvent(event);
    if (self == nullptr || event->button() != Qt::LeftButton || pressOnScrollBar_) {
        return;
    }
    if (Selected() != nullptr) {
        Raise(OnOpen);
    }
}

void TEntryList::mouseMoveEvent(QMouseEvent* event)
{
    TThemedControl::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        const int track = height() - ThumbHeight();
        if (track > 0) {
            SetScrollY(dragStartScroll_ + RoundEven(double(MaxScroll()) * (pos.y() - dragStartY_) / track));
        }
        return;
    }
    const int row = RowAt(pos.y());
    if (row != hoverIndex_) {
        hoverIndex_ = row;
        update();
    }
}

void TEntryList::mouseReleaseEvent(QMouseEvent* event)
{
    TThemedControl::mouseReleaseEvent(event);
    dragging_ = false;
}

void TEntryList::leaveEvent(QEvent* event)
{
    TThemedControl::leaveEvent(event);
    if (hoverIndex_ != -1) {
        hoverIndex_ = -1;
        update();
    }
}

void TEntryList::wheelEvent(QWheelEvent* event)
{
    // One notch (120) scrolls one row; the product first, then the division toward zero.
    SetScrollY(scrollY_ - event->angleDelta().y() * RowHeight() / WheelNotch);
    event->accept();
}

void TEntryList::keyPressEvent(QKeyEvent* event)
{
    const int last = Count() - 1;
    const int page = PageSize();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (Selected() != nullptr) {
            Raise(OnOpen);
        }
        return;
    case Qt::Key_Delete:
        event->accept();
        if (Selected() != nullptr) {
            Raise(OnDelete);
        }
        return;
    case Qt::Key_Up:
        event->accept();
        SetItemIndex(std::max(itemIndex_ - 1, 0));
        return;
    case Qt::Key_Down:
        event->accept();
        SetItemIndex(std::min(itemIndex_ + 1, last));
        return;
    case Qt::Key_PageUp:
        event->accept();
        SetItemIndex(itemIndex_ >= page ? itemIndex_ - page : 0);
        return;
    case Qt::Key_PageDown:
        event->accept();
        SetItemIndex(std::min(itemIndex_ + page, last));
        return;
    case Qt::Key_Home:
        event->accept();
        SetItemIndex(0);
        return;
    case Qt::Key_End:
        event->accept();
        SetItemIndex(last);
        return;
    default:
        TThemedControl::keyPressEvent(event);
        return;
    }
}

void TEntryList::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    update();
    NotifyCurrentItem(*this, itemIndex_);
}

void TEntryList::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}

// Paint
// -----

void TEntryList::PaintEmptyShapes(TLayer& layer)
{
    const float cx = float(width()) * 0.5f;
    const float cy = float(height()) * 0.5f;
    FillCircle(layer, cx, cy - float(Scale(EmptyCircleRise)), float(Scale(EmptyCircleRadius)), Palette.SurfaceAlt);
    DrawIcon(layer, emptyGlyph_, cx - float(Scale(EmptyIconHalf)), cy - float(Scale(EmptyIconRise)),
             float(Scale(EmptyIconSize)), Palette.TextMuted);
}

void TEntryList::PaintEmptyText(QPainter& canvas)
{
    const int w = width();
    const int middle = height() / 2;
    DrawTextIn(canvas,
               RectLTRB(Scale(EmptyTitleInset), middle, w - Scale(EmptyTitleInset), middle + Scale(EmptyTitleHeight)),
               emptyTitle_, EmptyTitleFontSize, true, Palette.Text, ahCenter, avCenter, false, false);
    DrawTextIn(canvas,
               RectLTRB(Scale(EmptyHintInset), middle + Scale(EmptyTitleHeight), w - Scale(EmptyHintInset),
                        middle + Scale(EmptyHintBottom)),
               emptyHint_, EmptyHintFontSize, false, Palette.TextMuted, ahCenter, avTop, true, false);
}

void TEntryList::PaintShapes(TLayer& layer)
{
    if (entries_.empty()) {
        PaintEmptyShapes(layer);
        if (hasFocus()) {
            const auto inset = float(Scale(FocusRingInset));
            StrokeRoundRect(layer, inset, inset, float(width()) - inset, float(height()) - inset,
                            float(Scale(FillRadius)), Palette.Accent, 2.0f);
        }
        return;
    }

    const int rh = RowHeight();
    const auto w = float(width());
    const auto ax = float(AvatarCentreX());
    const auto ar = float(Scale(AvatarRadius));
    const auto iconHalf = float(Scale(AvatarIconHalf));
    for (int i = FirstVisibleRow(); i <= LastVisibleRow(); ++i) {
        const TVaultEntry& entry = *entries_[std::size_t(i)];
        const auto y = float(RowTop(i));
        const bool selected = i == itemIndex_;
        if (selected || i == hoverIndex_) {
            FillRoundRect(layer, float(Scale(FillLeft)), y + float(Scale(FillInsetY)), w - float(Scale(FillRightInset)),
                          y + float(rh - Scale(FillInsetY)), float(Scale(FillRadius)),
                          selected ? Palette.AccentSoft : Palette.SurfaceAlt);
        }
        // With the keyboard focus, the row the arrow keys act on carries an accent ring: the
        // selected row, or the first row shown while nothing is selected.
        const int focusRow = itemIndex_ >= 0 ? itemIndex_ : FirstVisibleRow();
        if (hasFocus() && i == focusRow) {
            StrokeRoundRect(layer, float(Scale(FillLeft)), y + float(Scale(FillInsetY)),
                            w - float(Scale(FillRightInset)), y + float(rh - Scale(FillInsetY)),
                            float(Scale(FillRadius)), Palette.Accent, 2.0f);
        }
        const float cy = y + float(rh) * 0.5f;
        FillCircle(layer, ax, cy, ar, RowColour(entry));
        const int glyph = IconFromId(Shown(entry.Icon));
        if (glyph != 0) {
            DrawIcon(layer, glyph, ax - iconHalf, cy - iconHalf, float(Scale(AvatarIconSize)), White);
        }
        const TColor rowBackdrop =
            selected ? Palette.AccentSoft : (i == hoverIndex_ ? Palette.SurfaceAlt : BackdropColor());
        for (const TPlacedLabel& placed : PlaceLabels(i, LabelTextLeft(), width() - Scale(TextRightInset))) {
            const QRect& r = placed.Rect;
            FillRoundRect(layer, float(r.left()), float(r.top()), float(r.left() + r.width()),
                          float(r.top() + r.height()), float(Scale(LabelRadius)),
                          MixColor(rowBackdrop, Palette[placed.Label.Role], LabelFillMix));
        }
    }

    if (ScrollBarShown()) {
        const auto top = float(ThumbTop());
        FillRoundRect(layer, w - float(Scale(ThumbLeftInset)), top, w - float(Scale(ThumbRightInset)),
                      top + float(ThumbHeight()), float(Scale(ThumbRadius)),
                      MixColor(Palette.TextFaint, BackdropColor(), ThumbMix));
    }
}

void TEntryList::PaintText(QPainter& canvas)
{
    if (entries_.empty()) {
        PaintEmptyText(canvas);
        return;
    }

    const int rh = RowHeight();
    const int ax = AvatarCentreX();
    const int ar = Scale(AvatarRadius);
    const int textLeft = ax + ar + Scale(TextGap);
    const int textRight = width() - Scale(TextRightInset);
    for (int i = FirstVisibleRow(); i <= LastVisibleRow(); ++i) {
        const TVaultEntry& entry = *entries_[std::size_t(i)];
        const int y = RowTop(i);
        const QString title = Shown(entry.Title);
        if (IconFromId(Shown(entry.Icon)) == 0) {
            DrawTextIn(canvas, RectLTRB(ax - ar, y, ax + ar, y + rh), AvatarLetter(title), AvatarFontSize, true, White,
                       ahCenter, avCenter, false, false);
        }

        const std::vector<TPlacedLabel> placed = PlaceLabels(i, textLeft, textRight);
        if (!placed.empty()) {
            const int middle = y + rh / 2 + Scale(MiddleShift);
            DrawTextIn(canvas, RectLTRB(textLeft, y + Scale(TitleTop), textRight, middle), title, TitleFontSize, true,
                       Palette.Text, ahLeft, avCenter, false, false);
            for (const TPlacedLabel& label : placed) {
                // A little of the text colour keeps the small letters readable on the light palette.
                DrawTextIn(canvas, label.Rect, label.Label.Text, LabelFontSize, true,
                           MixColor(Palette[label.Label.Role], Palette.Text, LabelTextMix), ahCenter, avCenter, false,
                           false);
            }
            continue;
        }

        const TSecretString& detail = DetailOf(entry);
        if (detail.empty()) {
            DrawTextIn(canvas, RectLTRB(textLeft, y, textRight, y + rh), title, TitleFontSize, true, Palette.Text,
                       ahLeft, avCenter, false, false);
            continue;
        }
        const int middle = y + rh / 2 + Scale(MiddleShift);
        DrawTextIn(canvas, RectLTRB(textLeft, y + Scale(TitleTop), textRight, middle), title, TitleFontSize, true,
                   Palette.Text, ahLeft, avCenter, false, false);
        DrawTextIn(canvas, RectLTRB(textLeft, middle, textRight, y + rh - Scale(DetailBottomInset)), Shown(detail),
                   DetailFontSize, false, Palette.TextMuted, ahLeft, avCenter, false, false);
    }
}
