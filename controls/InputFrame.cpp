#include "controls/InputFrame.h"

#include "theme/SecretText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int FrameHeight = 42;
constexpr int CornerRadius = 10;
constexpr int SideInset = 14;
constexpr int GlyphSpace = 26;   // added to the left inset by a leading icon
constexpr int RevealSpace = 30;  // added to the right inset by the eye button
constexpr int RevealZone = 40;   // width of the clickable eye zone at the right end
constexpr int RevealIconOffset = 10;
constexpr int IconSize = 18;
constexpr int MemoInset = 10;  // top and bottom space around a memo
constexpr int MemoIconTop = 12;
constexpr int MinEditorSize = 10;  // device pixels, not scaled

}  // namespace

TInputFrame::TInputFrame(QWidget* parent, int glyph, bool reveal, bool multiLine)
    : TThemedControl(parent), glyph_(glyph), canReveal_(reveal && !multiLine)
{
    resize(width(), Scale(FrameHeight));
    setCursor(Qt::IBeamCursor);
    setMouseTracking(true);

    if (multiLine) {
        memo_ = new QPlainTextEdit(this);
        memo_->setFrameShape(QFrame::NoFrame);
        memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Tab and Shift+Tab move on to the next and previous control, as in every other input;
        // a tab character typed into notes would be saved with them.
        memo_->setTabChangesFocus(true);
        memo_->installEventFilter(this);
    } else {
        edit_ = new QLineEdit(this);
        edit_->setFrame(false);
        if (canReveal_) {
            edit_->setEchoMode(QLineEdit::Password);
        }
        edit_->resize(edit_->width(), edit_->sizeHint().height());
        edit_->installEventFilter(this);
    }
    SyncEditorColours();
    LayoutEditor();
}

TInputFrame::~TInputFrame()
{
    // The editor outlives this part of the frame during destruction; stop watching it first.
    if (QWidget* editor = Editor()) {
        editor->removeEventFilter(this);
    }
    OverwriteEditBuffers();
}

void TInputFrame::OverwriteEditBuffers()
{
    // Only a password box (one with the eye): it holds its own copy of every text it is given,
    // while other boxes share theirs with texts their owners keep. The edit box draws from a text
    // layout with a copy of its own: the password itself while it is shown in clear, mask
    // characters otherwise. Both are reached through texts that share them.
    if (edit_ == nullptr || !canReveal_) {
        return;
    }
    OverwriteShared(edit_->displayText());
    OverwriteShared(edit_->text());
}

QWidget* TInputFrame::Editor() const
{
    if (edit_ != nullptr) {
        return edit_;
    }
    return memo_;
}

QString TInputFrame::Text() const
{
    if (edit_ != nullptr) {
        return edit_->text();
    }
    if (memo_ != nullptr) {
        return memo_->toPlainText();
    }
    return {};
}

void TInputFrame::SetText(const QString& text)
{
    // Laying out a text of megabytes would hold the window for seconds, and an edit box would cut
    // it silently.
    qsizetype room = edit_ != nullptr ? qsizetype(edit_->maxLength()) : MaxMemoLength;
    const bool cut = text.size() > room;
    if (edit_ != nullptr && canReveal_) {
        // A copy of its own, which may be overwritten without touching the caller's text.
        edit_->setText(QString(text.constData(), std::min(text.size(), room)));
    } else if (edit_ != nullptr) {
        edit_->setText(text);  // keeps the first maxLength characters
    } else if (memo_ != nullptr) {
        if (cut && text.at(room - 1).isHighSurrogate()) {
            --room;
        }
        memo_->setPlainText(cut ? QString::fromRawData(text.constData(), room) : text);
    }
    SetCut(cut);
}

bool TInputFrame::ReadOnly() const
{
    return edit_ != nullptr ? edit_->isReadOnly() : memo_ != nullptr && memo_->isReadOnly();
}

void TInputFrame::SetReadOnly(bool readOnly)
{
    if (edit_ != nullptr) {
        edit_->setReadOnly(readOnly);
    } else if (memo_ != nullptr) {
        memo_->setReadOnly(readOnly);
    }
}

void TInputFrame::SetCut(bool cut)
{
    if (cut == cut_) {
        return;
    }
    if (cut) {
        readOnlyBeforeCut_ = ReadOnly();
        SetReadOnly(true);
    } else {
        SetReadOnly(readOnlyBeforeCut_);
    }
    cut_ = cut;
}

TSecretString TInputFrame::SecretText() const
{
    QString text = Text();
    TSecretString secret = ToSecret(text);
    // A memo's text is built afresh for us and wiped here; the edit box's text is shared with the
    // editor (so left alone) and is emptied by Clear.
    WipeQString(text);
    return secret;
}

void TInputFrame::SetSecretText(std::string_view utf8)
{
    OverwriteEditBuffers();
    // The editor keeps this text, or a cut copy of it; then this one is wiped.
    QString text = FromUtf8(utf8);
    SetText(text);
    WipeQString(text);
}

void TInputFrame::Clear()
{
    // setText and clear also drop the undo history, which would otherwise keep the old text.
    OverwriteEditBuffers();
    if (edit_ != nullptr) {
        edit_->setText(QString());
    }
    if (memo_ != nullptr) {
        memo_->clear();
    }
    SetCut(false);
}

void TInputFrame::FocusEditor()
{
    QWidget* editor = Editor();
    if (editor != nullptr && editor->isEnabled() && editor->focusPolicy() != Qt::NoFocus) {
        editor->setFocus(Qt::MouseFocusReason);
    }
}

void TInputFrame::SetRevealed(bool revealed)
{
    revealed_ = revealed;
    if (edit_ != nullptr && canReveal_) {
        edit_->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    }
    update();
}

void TInputFrame::SyncEditorColours()
{
    QWidget* editor = Editor();
    if (editor == nullptr) {
        return;
    }
    SyncWidgetColours(*editor, {{QPalette::Base, Palette.InputFill},
                                {QPalette::Window, Palette.InputFill},
                                {QPalette::Text, Palette.Text},
                                {QPalette::PlaceholderText, Palette.TextFaint}});
}

int TInputFrame::EditTop() const
{
    return (height() - edit_->height()) / 2;
}

void TInputFrame::LayoutEditor()
{
    const int left = Scale(SideInset) + (glyph_ != 0 ? Scale(GlyphSpace) : 0);
    const int rightMargin = Scale(SideInset) + (canReveal_ ? Scale(RevealSpace) : 0);
    const int editorWidth = std::max(width() - left - rightMargin, MinEditorSize);
    if (edit_ != nullptr) {
        edit_->setGeometry(left, EditTop(), editorWidth, edit_->height());
    }
    if (memo_ != nullptr) {
        const int memoHeight = std::max(height() - Scale(2 * MemoInset), MinEditorSize);
        memo_->setGeometry(left, Scale(MemoInset), editorWidth, memoHeight);
    }
}

void TInputFrame::resizeEvent(QResizeEvent* event)
{
    TThemedControl::resizeEvent(event);
    LayoutEditor();
}

bool TInputFrame::InRevealZone(int x) const
{
    return canReveal_ && x >= width() - Scale(RevealZone);
}

void TInputFrame::paintEvent(QPaintEvent* event)
{
    SyncEditorColours();
    TThemedControl::paintEvent(event);
}

void TInputFrame::PaintShapes(TLayer& layer)
{
    const auto w = float(width());
    const auto h = float(height());
    const auto radius = float(Scale(CornerRadius));
    FillRoundRect(layer, 0, 0, w, h, radius, Palette.InputFill);
    if (focused_) {
        StrokeRoundRect(layer, 0, 0, w, h, radius, Palette.Accent, 2.0f);
    } else {
        StrokeRoundRect(layer, 0, 0, w, h, radius, Palette.Border, 1.0f);
    }

    const auto iconSize = float(Scale(IconSize));
    const float iconTop = memo_ != nullptr ? float(Scale(MemoIconTop)) : (h - iconSize) * 0.5f;
    if (glyph_ != 0) {
        DrawIcon(layer, glyph_, float(Scale(SideInset)), iconTop, iconSize, Palette.TextFaint);
    }
    if (canReveal_) {
        const auto eyeX = float(width() - Scale(RevealZone) + Scale(RevealIconOffset));
        DrawIcon(layer, revealed_ ? glEyeOff : glEye, eyeX, (h - iconSize) * 0.5f, iconSize, Palette.TextMuted);
    }
}

void TInputFrame::mousePressEvent(QMouseEvent* event)
{
    TThemedControl::mousePressEvent(event);
    if (InRevealZone(event->position().toPoint().x())) {
        SetRevealed(!revealed_);
    } else {
        FocusEditor();
    }
}

void TInputFrame::mouseMoveEvent(QMouseEvent* event)
{
    TThemedControl::mouseMoveEvent(event);
    setCursor(InRevealZone(event->position().toPoint().x()) ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

bool TInputFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Editor()) {
        switch (event->type()) {
        case QEvent::FocusIn:
            focused_ = true;
            update();
            break;
        case QEvent::FocusOut:
            focused_ = false;
            update();
            break;
        case QEvent::KeyPress:
            // Alt+F8 shows or hides the password, as the eye button does (the key Windows gives
            // its own password boxes), so that revealing needs no mouse.
            if (canReveal_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F8 &&
                static_cast<QKeyEvent*>(event)->modifiers() == Qt::AltModifier) {
                SetRevealed(!revealed_);
                return true;
            }
            break;
        case QEvent::Resize:
            // The edit box's own height may change (a new font); keep it centred.
            if (edit_ != nullptr && watched == edit_) {
                edit_->move(edit_->x(), EditTop());
            }
            break;
        default:
            break;
        }
    }
    return TThemedControl::eventFilter(watched, event);
}
