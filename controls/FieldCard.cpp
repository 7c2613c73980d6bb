#include "controls/FieldCard.h"

#include "controls/Accessibility.h"

#include "theme/SecretText.h"

#include "controls/ModernButton.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr std::size_t MaxNotesShown = 100000;  // bytes of UTF-8 the notes box lays out

// Design measures (96 dpi), passed through Scale where used.
constexpr int DefaultHeight = 70;
constexpr int CornerRadius = 14;
constexpr float BorderMix = 0.3f;  // outline: Border mixed towards Surface

constexpr int TileLeft = 14;
constexpr int TileTop = 16;
constexpr int TileSize = 24;
constexpr int TileRadius = 7;
constexpr int IconLeft = 18;
constexpr int IconTop = 20;
constexpr int IconSize = 16;

constexpr int TextLeft = 48;
constexpr int TextRightInset = 16;
constexpr int CaptionTop = 10;
constexpr int CaptionBottom = 30;
constexpr int ValueTop = 30;
constexpr int ValueBottomInset = 10;
constexpr int NoNotesTop = 36;
constexpr int NoNotesBottom = 58;
constexpr int CaptionSize = 8;  // points
constexpr int ValueSize = 11;
constexpr int NoNotesSize = 10;

constexpr int ActionSize = 36;
constexpr int ActionGap = 4;
constexpr int ActionsRightInset = 12;
constexpr int ActionsTopWithNotes = 10;

constexpr int NotesLeft = 48;
constexpr int NotesTop = 38;
constexpr int NotesRightSpace = 64;   // left inset plus the space kept free on the right
constexpr int NotesBottomSpace = 50;  // top inset plus the space kept free below
constexpr int MinNotesSize = 10;      // device pixels, not scaled

const QString EmDash = QStringLiteral("\u2014");
const QString NoNotesText = QStringLiteral("No notes");

QString MaskBullets()
{
    return QString(12, QChar(0x2022));
}

}  // namespace

TFieldCard::TFieldCard(QWidget* parent) : TThemedControl(parent)
{
    resize(width(), Scale(DefaultHeight));
}

TFieldCard::~TFieldCard()
{
    if (notes_ != nullptr) {
        notes_->clear();
    }
}

TColor TFieldCard::SurfaceColor() const
{
    return Palette.Surface;
}

TModernButton* TFieldCard::AddAction(int glyph, const QString& hint, TNotifyEvent onClick)
{
    auto* button = new TModernButton(this);
    button->SetKind(bkGhost);
    button->SetGlyph(glyph);
    button->SetCaption(QString());
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->OnClick = std::move(onClick);
    button->resize(Scale(ActionSize), Scale(ActionSize));
    button->show();
    actions_.push_back(button);
    LayoutChildren();
    update();
    return button;
}

void TFieldCard::EnableNotes()
{
    if (notes_ != nullptr) {
        return;
    }
    notes_ = new QPlainTextEdit(this);
    notes_->setReadOnly(true);
    notes_->setFrameShape(QFrame::NoFrame);
    notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Reachable with the mouse for selecting text, never with Tab.
    notes_->setFocusPolicy(Qt::ClickFocus);
    notes_->setTabChangesFocus(true);
    // The text starts at the box's edge, in line with the caption above it.
    notes_->document()->setDocumentMargin(0);
    notes_->setAccessibleName(QStringLiteral("Notes"));
    SyncNotesColours();
    CopyValueToNotes();
    LayoutChildren();
    update();
}

void TFieldCard::SetValue(std::string_view utf8)
{
    WipeString(value_);
    value_.assign(utf8.data(), utf8.size());
    CopyValueToNotes();
    update();
    NotifyNameChanged(*this);
}

void TFieldCard::CopyValueToNotes()
{
    if (notes_ == nullptr) {
        return;
    }
    // Notes of megabytes would hold the window while the box lays them out: it shows their start,
    // cut at a character's first byte, and an ellipsis; the card keeps them whole.
    std::string_view shown = value_;
    const bool cut = shown.size() > MaxNotesShown;
    if (cut) {
        std::size_t end = MaxNotesShown;
        while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) {
            --end;
        }
        shown = shown.substr(0, end);
    }
    QString text = FromUtf8(shown);
    if (cut) {
        text += QStringLiteral("\n\u2026");
    }
    notes_->setPlainText(text);
    WipeQString(text);
    // The box would cover "No notes": it shows only while there are notes to show.
    notes_->setVisible(!value_.empty());
}

int TFieldCard::TextRight() const
{
    const int actionCount = int(actions_.size());
    return width() - Scale(TextRightInset) - actionCount * (Scale(ActionSize) + Scale(ActionGap));
}

TFieldValueLook TFieldCard::ValueLook(std::string_view utf8, bool secret, bool revealed, bool mono)
{
    TFieldValueLook look;
    if (utf8.empty()) {
        look.Text = EmDash;
        look.Colour = Palette.TextFaint;
        return look;
    }
    look.Text = (secret && !revealed) ? MaskBullets() : FromUtf8(utf8);
    look.Colour = Palette.Text;
    look.Mono = mono;
    return look;
}

void TFieldCard::LayoutChildren()
{
    int x = width() - Scale(ActionsRightInset);
    for (TModernButton* button : actions_) {
        x -= button->width();
        const int top = notes_ != nullptr ? Scale(ActionsTopWithNotes) : (height() - button->height()) / 2;
        button->move(x, top);
        x -= Scale(ActionGap);
    }
    if (notes_ != nullptr) {
        const int notesWidth = std::max(width() - Scale(NotesRightSpace), MinNotesSize);
        const int notesHeight = std::max(height() - Scale(NotesBottomSpace), MinNotesSize);
        notes_->setGeometry(Scale(NotesLeft), Scale(NotesTop), notesWidth, notesHeight);
    }
}

void TFieldCard::resizeEvent(QResizeEvent* event)
{
    TThemedControl::resizeEvent(event);
    LayoutChildren();
}

void TFieldCard::SyncNotesColours()
{
    if (notes_ == nullptr) {
        return;
    }
    SyncWidgetColours(
        *notes_,
        {{QPalette::Base, Palette.Surface}, {QPalette::Window, Palette.Surface}, {QPalette::Text, Palette.Text}});
}

void TFieldCard::paintEvent(QPaintEvent* event)
{
    // Keeps the notes box in step with a theme switch, which only repaints.
    SyncNotesColours();
    TThemedControl::paintEvent(event);
}

void TFieldCard::PaintShapes(TLayer& layer)
{
    const auto w = float(width());
    const auto h = float(height());
    const auto radius = float(Scale(CornerRadius));
    FillRoundRect(layer, 0, 0, w, h, radius, Palette.Surface);
    StrokeRoundRect(layer, 0, 0, w, h, radius, MixColor(Palette.Border, Palette.Surface, BorderMix), 1.0f);

    const auto tileLeft = float(Scale(TileLeft));
    const auto tileTop = float(Scale(TileTop));
    FillRoundRect(layer, tileLeft, tileTop, tileLeft + float(Scale(TileSize)), tileTop + float(Scale(TileSize)),
                  float(Scale(TileRadius)), Palette.SurfaceAlt);
    DrawIcon(layer, Glyph, float(Scale(IconLeft)), float(Scale(IconTop)), float(Scale(IconSize)), Palette.TextMuted);
}

void TFieldCard::PaintText(QPainter& canvas)
{
    const int left = Scale(TextLeft);
    const int right = TextRight();
    DrawTextIn(canvas, RectLTRB(left, Scale(CaptionTop), right, Scale(CaptionBottom)), LabelText, CaptionSize, false,
               Palette.TextMuted, ahLeft, avCenter, false, false);

    if (notes_ != nullptr) {
        // The notes box shows the text itself; the card only says when there is none.
        if (value_.empty()) {
            DrawTextIn(canvas, RectLTRB(left, Scale(NoNotesTop), right, Scale(NoNotesBottom)), NoNotesText, NoNotesSize,
                       false, Palette.TextFaint, ahLeft, avCenter, false, false);
        }
        return;
    }

    TFieldValueLook look = ValueLook(value_, Secret, Revealed, Mono);
    DrawTextIn(canvas, RectLTRB(left, Scale(ValueTop), right, height() - Scale(ValueBottomInset)), look.Text, ValueSize,
               false, look.Colour, ahLeft, avCenter, false, look.Mono);
    WipeQString(look.Text);
}
