/*
 * Draws a collapsible card and the password rows inside it. SetLines rebuilds the rows from the
 * owner's data and collapses the card; SetOpen then switches the height limits, masks the rows on
 * collapse, lays them out and reports the change. The rows are children of a plain box inside a
 * scroll area, and LayoutRows sizes both from the card's current height, so it runs after a change
 * of state as well as after a resize. Each row holds its own UTF-8 copy of a password and wipes it
 * when destroyed.
 */
#include "controls/HistoryCard.h"

#include "controls/ModernButton.h"
#include "theme/SecretText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace {

// Design measures (96 dpi), passed through Scale where used; the card's outline, tile and text
// columns are those of the field cards above it.
constexpr int CornerRadius = 14;
constexpr float BorderMix = 0.3f;
constexpr int HeaderHeight = 56;
constexpr int TileLeft = 14;
constexpr int TileSize = 24;
constexpr int TileRadius = 7;
// Centres the icon in its tile: (24 - 16) / 2 = 4. Change it together with TileSize or IconSize.
constexpr int IconInset = 4;
constexpr int IconSize = 16;
constexpr int TextLeft = 48;
constexpr int HeaderTextSize = 10;  // points
constexpr int ChevronRight = 30;    // the chevron's centre, from the right edge (an action's centre)
constexpr int ChevronHalf = 5;
// The gap of 4 below the header leaves room for the separator line that PaintShapes draws there
// while the card is open.
constexpr int RowsTop = HeaderHeight + 4;
constexpr int RowsBottomInset = 8;
constexpr int RowHeight = 44;
constexpr int LineInset = 14;

// Rows
constexpr int DateWidth = 150;
constexpr int DateSize = 9;       // points
constexpr int PasswordSize = 11;  // points, like the password card
constexpr int ActionSize = 36;
constexpr int ActionGap = 4;
constexpr int ActionsRightInset = 12;
constexpr int TextRightInset = 16;

// The count is fixed, so a masked row does not give away the length of its password.
QString MaskBullets()
{
    return QString(12, QChar(0x2022));
}

}  // namespace

// Rows
// ----

THistoryRow::THistoryRow(QWidget* parent, const THistoryLine& line)
    : TThemedControl(parent), date_(line.Date), password_(line.Password)
{
    // Both buttons are children of the row, which deletes them. With an empty caption the glyph is
    // all that shows, so the hint also serves as the accessible name.
    auto newAction = [this](int glyph, const QString& hint) {
        auto* button = new TModernButton(this);
        button->SetKind(bkGhost);
        button->SetGlyph(glyph);
        button->SetCaption(QString());
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->resize(Scale(ActionSize), Scale(ActionSize));
        return button;
    };
    // No click handler is set here: the row does not know its index, so SetLines connects the copy
    // button.
    copy_ = newAction(glCopy, QStringLiteral("Copy password"));
    reveal_ = newAction(glEye, QStringLiteral("Show / hide"));
    reveal_->OnClick = [this] { ToggleReveal(); };
    setFixedHeight(Scale(RowHeight));
}

THistoryRow::~THistoryRow()
{
    // The members are still alive while the destructor's body runs, so the bytes are overwritten
    // before their memory is released.
    WipeString(password_);
}

void THistoryRow::ToggleReveal()
{
    revealed_ = !revealed_;
    reveal_->SetGlyph(revealed_ ? glEyeOff : glEye);
    update();
}

// Returns a fresh clear-text copy while revealed; a caller should wipe it after use, as PaintText
// does.
QString THistoryRow::ShownPassword() const
{
    return revealed_ ? FromUtf8(password_) : MaskBullets();
}

void THistoryRow::resizeEvent(QResizeEvent* event)
{
    TThemedControl::resizeEvent(event);
    // Places the buttons from the right edge inwards. In a row 600 wide at 96 dpi, copy starts at
    // 600 - 12 - 36 = 552 and reveal at 552 - 4 - 36 = 512.
    int x = width() - Scale(ActionsRightInset) - copy_->width();
    const int top = (height() - copy_->height()) / 2;
    copy_->move(x, top);
    x -= Scale(ActionGap) + reveal_->width();
    reveal_->move(x, top);
}

void THistoryRow::PaintText(QPainter& canvas)
{
    const int left = Scale(TextLeft);
    const int dateRight = left + Scale(DateWidth);
    DrawTextIn(canvas, RectLTRB(left, 0, dateRight, height()), date_, DateSize, false, Palette.TextMuted, ahLeft,
               avCenter, false, false);
    // The text ends before the reveal button, so it relies on the position resizeEvent gave that
    // button.
    const int right = reveal_->x() - Scale(TextRightInset);
    QString shown = ShownPassword();
    DrawTextIn(canvas, RectLTRB(dateRight, 0, right, height()), shown, PasswordSize, false, Palette.Text, ahLeft,
               avCenter, false, true);
    // This local string may hold the password in clear, so it is wiped as soon as it has been
    // drawn.
    WipeQString(shown);
}

// The card
// --------

THistoryCard::THistoryCard(QWidget* parent) : TThemedControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(HeaderText());

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // LayoutRows sets the size of the row box itself; a resizable widget would be resized by the
    // scroll area instead.
    scroll_->setWidgetResizable(false);
    // Child widgets inherit the card's pointing hand, which should promise a click on the header
    // only.
    scroll_->setCursor(Qt::ArrowCursor);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because setWidget hands its ownership to the scroll area.
    rowBox_ = new QWidget;
    rowBox_->setAutoFillBackground(true);
    scroll_->setWidget(rowBox_);
    scroll_->viewport()->setAutoFillBackground(true);
    scroll_->hide();
    SyncScrollColours();
    setFixedHeight(CollapsedHeight());
}

THistoryCard::~THistoryCard() = default;

TColor THistoryCard::SurfaceColor() const
{
    return Palette.Surface;
}

QString THistoryCard::HeaderText() const
{
    return QStringLiteral("Password history (%1)").arg(rows_.size());
}

int THistoryCard::CollapsedHeight() const
{
    return Scale(HeaderHeight);
}

int THistoryCard::OpenHeight() const
{
    return Scale(RowsTop) + Count() * Scale(RowHeight) + Scale(RowsBottomInset);
}

// With no rows this equals OpenHeight (60 + 0 + 8 = 68 at 96 dpi), so the minimum never exceeds
// the maximum set in SetOpen.
int THistoryCard::OpenMinimumHeight() const
{
    return Scale(RowsTop) + std::min(Count(), 1) * Scale(RowHeight) + Scale(RowsBottomInset);
}

QSize THistoryCard::sizeHint() const
{
    return QSize(TThemedControl::sizeHint().width(), open_ ? OpenHeight() : CollapsedHeight());
}

void THistoryCard::SetLines(const std::vector<THistoryLine>& lines)
{
    // Deleted at once rather than later, so the old passwords are wiped before the new rows are
    // built.
    for (THistoryRow* row : rows_) {
        delete row;
    }
    rows_.clear();
    for (const THistoryLine& line : lines) {
        auto* row = new THistoryRow(rowBox_, line);
        // Taken before push_back, so it equals the row's position in rows_. The lambda keeps it by
        // value; it stays right because rows are only ever replaced as a whole.
        const int index = int(rows_.size());
        row->CopyButton()->OnClick = [this, index] {
            if (OnCopy) {
                OnCopy(index);
            }
        };
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        row->show();
        rows_.push_back(row);
    }
    // The name contains the row count, so it must be renewed after the rows are replaced.
    setAccessibleName(HeaderText());
    open_ = true;  // so that SetOpen below always lays out and reports
    SetOpen(false);
}

void THistoryCard::SetOpen(bool open)
{
    if (open == open_) {
        return;
    }
    open_ = open;
    scroll_->setVisible(open_);
    if (open_) {
        // The collapsed card has equal minimum and maximum heights, so the maximum is raised first
        // to keep the two in order. Three rows at 96 dpi give a range of 112 to 200; at less than
        // the full height the rows scroll.
        setMaximumHeight(OpenHeight());
        setMinimumHeight(OpenMinimumHeight());
    } else {
        setFixedHeight(CollapsedHeight());
        // Reopening the card must not show a password that was revealed earlier.
        for (THistoryRow* row : rows_) {
            if (row->Revealed()) {
                row->ToggleReveal();
            }
        }
    }
    // Called directly because a resize event comes only if the height really changes, while the
    // rows may be new.
    LayoutRows();
    updateGeometry();
    update();
    if (OnOpenChanged) {
        OnOpenChanged();
    }
}

void THistoryCard::LayoutRows()
{
    const int top = Scale(RowsTop);
    // A collapsed card gives a negative height here (56 - 60 - 8 = -12 at 96 dpi), hence the floor
    // of 1.
    const int viewHeight = std::max(height() - top - Scale(RowsBottomInset), 1);
    // One pixel is left free on each side so that the scroll area does not cover the card's
    // outline.
    scroll_->setGeometry(1, top, std::max(width() - 2, 1), viewHeight);
    const int boxHeight = Count() * Scale(RowHeight);
    const bool scrolls = boxHeight > viewHeight;
    // When the rows are taller than the view, the width of the vertical scroll bar is set aside,
    // so the bar does not hide the copy buttons. Three rows need 132; in a view of 100 they
    // scroll.
    const int boxWidth =
        std::max(scroll_->width() - (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0), 1);
    rowBox_->resize(boxWidth, std::max(boxHeight, 1));
    for (int i = 0; i < Count(); ++i) {
        rows_[std::size_t(i)]->setGeometry(0, i * Scale(RowHeight), boxWidth - 1, Scale(RowHeight));
    }
}

void THistoryCard::resizeEvent(QResizeEvent* event)
{
    TThemedControl::resizeEvent(event);
    LayoutRows();
}

void THistoryCard::SyncScrollColours()
{
    for (QWidget* widget : {static_cast<QWidget*>(scroll_), scroll_->viewport(), rowBox_}) {
        SyncWidgetColours(*widget, {{QPalette::Window, Palette.Surface}, {QPalette::Base, Palette.Surface}});
    }
    // The scroll bar in the card's colours rather than the desktop's.
    SyncWidgetColours(*scroll_->verticalScrollBar(), {{QPalette::Window, Palette.Surface},
                                                      {QPalette::Base, Palette.Surface},
                                                      {QPalette::Button, Palette.SurfaceAlt},
                                                      {QPalette::Light, Palette.Border},
                                                      {QPalette::Midlight, Palette.Border},
                                                      {QPalette::Mid, Palette.Border},
                                                      {QPalette::Dark, Palette.Border},
                                                      {QPalette::Shadow, Palette.Border},
                                                      {QPalette::ButtonText, Palette.TextMuted},
                                                      {QPalette::WindowText, Palette.TextMuted}});
}

void THistoryCard::paintEvent(QPaintEvent* event)
{
    // Keeps the scrolled rows' backdrop in step with a theme switch, which only repaints.
    SyncScrollColours();
    TThemedControl::paintEvent(event);
}

void THistoryCard::PaintShapes(TLayer& layer)
{
    const auto w = float(width());
    const auto h = float(height());
    const auto radius = float(Scale(CornerRadius));
    const TColor line = MixColor(Palette.Border, Palette.Surface, BorderMix);
    FillRoundRect(layer, 0, 0, w, h, radius, Palette.Surface);
    // The outline doubles as the focus mark, which is why both focus events repaint the card.
    StrokeRoundRect(layer, 0, 0, w, h, radius, hasFocus() ? Palette.Accent : line, 1.0f);

    const int header = Scale(HeaderHeight);
    const auto tileLeft = float(Scale(TileLeft));
    const auto tileTop = float((header - Scale(TileSize)) / 2);
    FillRoundRect(layer, tileLeft, tileTop, tileLeft + float(Scale(TileSize)), tileTop + float(Scale(TileSize)),
                  float(Scale(TileRadius)), Palette.SurfaceAlt);
    DrawIcon(layer, glRefresh, tileLeft + float(Scale(IconInset)), tileTop + float(Scale(IconInset)),
             float(Scale(IconSize)), Palette.TextMuted);

    // The chevron points down while collapsed, up while open.
    const auto cx = float(width() - Scale(ChevronRight));
    const auto cy = float(header) / 2.0f;
    const auto half = float(Scale(ChevronHalf));
    // y grows downwards. Collapsed at 96 dpi, dy is 2.5: the ends lie at 25.5 and the middle at
    // 30.5. A negative dy turns the shape over.
    const float dy = open_ ? -half / 2.0f : half / 2.0f;
    const std::array<QPointF, 3> chevron = {QPointF(cx - half, cy - dy), QPointF(cx, cy + dy),
                                            QPointF(cx + half, cy - dy)};
    StrokePolyline(layer, chevron, ToPixel(Palette.TextMuted), GlyphPenWidth(float(Scale(IconSize))));

    if (open_) {
        // The half pixel centres the one-pixel line on a pixel row, which keeps it sharp.
        const auto y = float(header) + 0.5f;
        StrokeLine(layer, float(Scale(LineInset)), y, w - float(Scale(LineInset)), y, ToPixel(line), 1.0f);
    }
}

void THistoryCard::PaintText(QPainter& canvas)
{
    // Stops the header text short of the chevron's left end, not of its centre.
    const int right = width() - Scale(ChevronRight) - Scale(ChevronHalf) - Scale(TextRightInset);
    DrawTextIn(canvas, RectLTRB(Scale(TextLeft), 0, right, Scale(HeaderHeight)), HeaderText(), HeaderTextSize, false,
               Palette.TextMuted, ahLeft, avCenter, false, false);
}

void THistoryCard::mousePressEvent(QMouseEvent* event)
{
    // Only the header strip toggles; a press lower down, such as in the margin below the rows,
    // goes to the base class.
    if (event->button() == Qt::LeftButton && event->position().y() < Scale(HeaderHeight)) {
        Toggle();
        event->accept();
        return;
    }
    TThemedControl::mousePressEvent(event);
}

void THistoryCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Toggle();
        event->accept();
        return;
    }
    TThemedControl::keyPressEvent(event);
}

void THistoryCard::focusInEvent(QFocusEvent* event)
{
    TThemedControl::focusInEvent(event);
    update();
}

void THistoryCard::focusOutEvent(QFocusEvent* event)
{
    TThemedControl::focusOutEvent(event);
    update();
}
