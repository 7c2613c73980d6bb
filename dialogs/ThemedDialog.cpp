#include "dialogs/ThemedDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int ButtonMargin = 24;  // right and bottom margin of the button row
constexpr int ButtonHeight = 40;
constexpr int MinPrimaryWidth = 100;
constexpr int CancelWidth = 100;
constexpr int ButtonGap = 10;

bool IsMultiLineBox(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr;
}

}  // namespace

TThemedDialog::TThemedDialog(QWidget* owner, const QString& caption, int clientWidth, int clientHeight)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(caption);
    setModal(true);
    setSizeGripEnabled(false);
    setFixedSize(Scale(clientWidth), Scale(clientHeight));
    // The page colour is painted by paintEvent from the palette, so a theme switch needs no
    // recolouring step.
    setAutoFillBackground(false);
    // Key preview: the dialog sees every key before the focused control does.
    qApp->installEventFilter(this);
}

TThemedDialog::~TThemedDialog()
{
    qApp->removeEventFilter(this);
}

void TThemedDialog::SetClientHeight(int clientHeight)
{
    setFixedHeight(Scale(clientHeight));
}

TTextLabel* TThemedDialog::AddText(const QString& text, int x, int y, int width, int height, int fontSize, bool bold,
                                   int colorRole, bool wordWrap)
{
    auto* label = new TTextLabel(this);
    label->setGeometry(Scale(x), Scale(y), Scale(width), Scale(height));
    label->FontSize = fontSize;
    label->Bold = bold;
    label->ColorRole = colorRole;
    label->WordWrap = wordWrap;
    if (wordWrap) {
        label->AlignV = avTop;
    }
    label->SetCaption(text);
    return label;
}

void TThemedDialog::AddButtons(const QString& caption, TButtonKind kind, TNotifyEvent clickHandler, bool withCancel)
{
    const int top = height() - Scale(ButtonMargin) - Scale(ButtonHeight);

    primaryButton_ = new TModernButton(this);
    primaryButton_->SetKind(kind);
    primaryButton_->SetCaption(caption);
    primaryButton_->resize(primaryButton_->width(), Scale(ButtonHeight));
    primaryButton_->FitWidth();
    primaryButton_->resize(std::max(primaryButton_->width(), Scale(MinPrimaryWidth)), Scale(ButtonHeight));
    primaryButton_->move(width() - Scale(ButtonMargin) - primaryButton_->width(), top);
    if (clickHandler) {
        primaryButton_->OnClick = std::move(clickHandler);
    } else {
        primaryButton_->ModalResult = mrOk;
    }
    buttonRow_ = {primaryButton_};

    if (withCancel) {
        cancelButton_ = new TModernButton(this);
        cancelButton_->SetKind(bkSecondary);
        cancelButton_->SetCaption(QStringLiteral("Cancel"));
        cancelButton_->ModalResult = mrCancel;
        cancelButton_->setGeometry(primaryButton_->x() - Scale(ButtonGap) - Scale(CancelWidth), top, Scale(CancelWidth),
                                   Scale(ButtonHeight));
        // Tab reaches the buttons in the order they stand: "Cancel", then the primary one.
        QWidget::setTabOrder(cancelButton_, primaryButton_);
        buttonRow_.insert(buttonRow_.begin(), cancelButton_);
    }
}

TModernButton* TThemedDialog::AddButtonLeft(const QString& caption, TButtonKind kind, int modalResult)
{
    auto* button = new TModernButton(this);
    button->SetKind(kind);
    button->SetCaption(caption);
    button->resize(button->width(), Scale(ButtonHeight));
    button->FitWidth();
    button->resize(std::max(button->width(), Scale(CancelWidth)), Scale(ButtonHeight));
    const int right = buttonRow_.empty() ? width() - Scale(ButtonMargin) : buttonRow_.front()->x() - Scale(ButtonGap);
    button->move(right - button->width(), height() - Scale(ButtonMargin) - Scale(ButtonHeight));
    button->ModalResult = modalResult;
    // Tab reaches the row's buttons in the order they stand, left to right.
    buttonRow_.insert(buttonRow_.begin(), button);
    for (std::size_t i = 1; i < buttonRow_.size(); ++i) {
        QWidget::setTabOrder(buttonRow_[i - 1], buttonRow_[i]);
    }
    return button;
}

void TThemedDialog::reject()
{
    done(mrCancel);
}

void TThemedDialog::CentreOnOwner()
{
    const QWidget* owner = parentWidget();
    if (owner == nullptr) {
        return;
    }
    // move() places the window frame (title bar and borders included), so the frames are centred.
    const QRect ownerFrame = owner->window()->frameGeometry();
    const QRect frame = frameGeometry();
    move(ownerFrame.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

void TThemedDialog::showEvent(QShowEvent* event)
{
    CentreOnOwner();
    QDialog::showEvent(event);
    ApplyTitleBar(this);
}

void TThemedDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), ToQColor(Palette.Background));
}

bool TThemedDialog::HandleDialogKey(QWidget* receiver, int key)
{
    switch (key) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (primaryButton_ == nullptr || qobject_cast<TModernButton*>(receiver) != nullptr ||
            IsMultiLineBox(receiver)) {
            return false;
        }
        primaryButton_->Click();
        return true;
    default:
        return false;
    }
}

bool TThemedDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* receiver = static_cast<QWidget*>(watched);
        // Only the focused control (or the dialog itself): a key that a control passes on is
        // offered to its parents as well, and those must not act on it a second time.
        const bool target = receiver == QApplication::focusWidget() || receiver == focusWidget() || receiver == this;
        if (target && receiver->window() == this && HandleDialogKey(receiver, static_cast<QKeyEvent*>(event)->key())) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
