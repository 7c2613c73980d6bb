/*
 * Lays out one vault entry as a header and a column of cards, and swaps that column for an empty
 * state when no entry is given. ShowEntry() fills the cards and masks the password, while Clear()
 * empties them and also runs when there is nothing to show. The column's layout places the cards,
 * but the header's buttons are placed by hand in PlaceHeader() when the header bar is resized.
 * Notes and history compete for the remaining height, which FitNotesBesideHistory() settles when
 * the history opens or folds and when the pane is resized.
 */
#include "mainwindow/DetailsPane.h"

#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/FieldCard.h"
#include "controls/HistoryCard.h"
#include "controls/ModernButton.h"
#include "controls/OtpCard.h"
#include "mainwindow/Browsing.h"
#include "mainwindow/ViewParts.h"
#include "store/VaultStore.h"
#include "theme/SecretText.h"
#include "theme/Theme.h"

#include <QBoxLayout>
#include <QEvent>

#include <algorithm>

namespace {

// Spacing around the content (design pixels)
constexpr int SpacingLeft = 32;
constexpr int SpacingRight = 32;
constexpr int SpacingTop = 20;
constexpr int SpacingBottom = 24;
// The header and its buttons
constexpr int HeaderHeight = 100;
// Centres the buttons in the header: (100 - 40) / 2 = 30.
constexpr int HeaderButtonSpacingV = 30;
constexpr int HeaderButtonHeight = 40;
constexpr int DeleteButtonWidth = 40;
constexpr int EditButtonWidth = 96;
constexpr int EditToDelete = 8;
// Below this room for the avatar and the title (the window near its minimum width) the Edit button
// shows only its icon, so that the title is not cut down to "…".
constexpr int NarrowTitleRoom = 220;
// The cards
constexpr int CardHeight = 70;
constexpr int CardSpacing = 12;

}  // namespace

TDetailsPane::TDetailsPane(QWidget* parent) : TSurface(parent)
{
    FillRole = prBackground;
    emptyState_ = new TEmptyState(this);
    content_ = NewSurface(this, prBackground);

    QBoxLayout* column = NewBoxLayout(QBoxLayout::TopToBottom, content_);
    column->setSpacing(Scale(CardSpacing));

    headerBar_ = NewSurface(content_, prBackground);
    headerBar_->setFixedHeight(Scale(HeaderHeight));
    // The header and its buttons are in no layout, so eventFilter() has to place them whenever
    // this bar changes size.
    headerBar_->installEventFilter(this);
    column->addWidget(headerBar_);
    header_ = new TEntryHeader(headerBar_);
    editButton_ = NewButton(headerBar_, bkSecondary, glEdit, "Edit");
    deleteButton_ = NewButton(headerBar_, bkDangerGhost, glTrash, QString());
    deleteButton_->setToolTip("Delete entry");

    // Cards stack from top to bottom in the order of these calls, each with the same fixed height.
    auto newCard = [this, column](const QString& label, int glyph) {
        auto* card = new TFieldCard(content_);
        card->LabelText = label;
        card->Glyph = glyph;
        card->setFixedHeight(Scale(CardHeight));
        column->addWidget(card);
        return card;
    };
    usernameCard_ = newCard("USERNAME", glUser);
    // The order of AddAction() calls matters: the copy button comes first because the getters
    // below take front() for copying.
    usernameCard_->AddAction(glCopy, "Copy username", {});

    passwordCard_ = newCard("PASSWORD", glKey);
    passwordCard_->Secret = true;
    passwordCard_->Mono = true;
    passwordCard_->AddAction(glCopy, "Copy password", {});
    showHideButton_ = passwordCard_->AddAction(glEye, "Show / hide", [this] { ToggleReveal(); });
    showHideButton_->setAccessibleName("Show password");

    // Shown only for an entry with a one-time code, right below the password it goes with.
    otpCard_ = new TOtpCard(content_);
    otpCard_->setFixedHeight(Scale(CardHeight));
    otpCard_->AddAction(glCopy, "Copy one-time code", {});
    otpCard_->hide();
    column->addWidget(otpCard_);

    websiteCard_ = newCard("WEBSITE", glGlobe);
    websiteCard_->AddAction(glCopy, "Copy URL", {});
    // Has to stay the last action of this card, since OpenWebsiteButton() takes back().
    websiteCard_->AddAction(glExternal, "Open in browser", {});

    notesCard_ = new TFieldCard(content_);
    notesCard_->LabelText = "NOTES";
    notesCard_->Glyph = glNote;
    notesCard_->EnableNotes();
    // The stretch of 1 hands the height that the fixed cards leave over to the notes.
    column->addWidget(notesCard_, 1);

    // Shown only for an entry with earlier passwords; opened, it takes the height of its rows from
    // the notes (and scrolls them when even that is not enough).
    historyCard_ = new THistoryCard(content_);
    historyCard_->OnOpenChanged = [this] { HistoryOpenChanged(); };
    historyCard_->hide();
    column->addWidget(historyCard_);
}

void TDetailsPane::HistoryOpenChanged()
{
    // The notes' minimum height and visibility are settled first, so the new layout pass that
    // updateGeometry() asks for works with them.
    FitNotesBesideHistory();
    historyCard_->updateGeometry();
}

void TDetailsPane::FitNotesBesideHistory()
{
    if (!historyCard_->IsOpen()) {
        notesCard_->setMinimumHeight(0);
        notesCard_->show();
        return;
    }
    // An opened history takes the height of its rows from the notes. The notes keep a card's
    // height while that leaves the history at least one row; otherwise they step aside until
    // the history is folded again (a half-drawn notes box would show nothing useful).
    const int spacing = Scale(CardSpacing);
    int used = Scale(HeaderHeight) + spacing;
    for (const QWidget* card : {static_cast<QWidget*>(usernameCard_), static_cast<QWidget*>(passwordCard_),
                                static_cast<QWidget*>(otpCard_), static_cast<QWidget*>(websiteCard_)}) {
        // Tests the card's own hidden flag, not isVisible(), which is also false while the whole
        // pane is not shown.
        if (!card->isHidden()) {
            used += Scale(CardHeight) + spacing;
        }
    }
    // At scale 1, with a content height of 600 and a history minimum of 100, three cards give used
    // = 112 + 3 * 82 = 358 and left = 130, so the notes stay. With the one-time code card, used is
    // 440 and left is 48, below the 70 of a card, so the notes are hidden.
    const int left = content_->height() - used - historyCard_->OpenMinimumHeight() - spacing;
    const bool roomForNotes = left >= Scale(CardHeight);
    notesCard_->setMinimumHeight(roomForNotes ? Scale(CardHeight) : 0);
    notesCard_->setVisible(roomForNotes);
}

TModernButton* TDetailsPane::CopyUsernameButton() const
{
    return usernameCard_->Actions().front();
}

TModernButton* TDetailsPane::CopyPasswordButton() const
{
    return passwordCard_->Actions().front();
}

TModernButton* TDetailsPane::CopyWebsiteButton() const
{
    return websiteCard_->Actions().front();
}

TModernButton* TDetailsPane::OpenWebsiteButton() const
{
    return websiteCard_->Actions().back();
}

TModernButton* TDetailsPane::CopyOtpButton() const
{
    return otpCard_->Actions().front();
}

void TDetailsPane::ShowEntry(const TVaultEntry* entry, bool vaultEmpty)
{
    content_->setVisible(entry != nullptr);
    emptyState_->setVisible(entry == nullptr);
    // Nothing selected: the cards are emptied as well as hidden, so no field of the last entry
    // stays on show in them.
    if (entry == nullptr) {
        Clear();
        if (vaultEmpty) {
            emptyState_->SetContent(glShield, "Your secrets, encrypted",
                                    "Store passwords, API keys, PINs and recovery codes. Everything is encrypted "
                                    "with AES-256 on this device.");
        } else {
            emptyState_->SetContent(glKey, "Select an entry", "Choose an item from the list to see its details.");
        }
        return;
    }

    const QString subtitle = entry->Modified > 0 ? "Updated " + FormatDayCount(entry->Modified, true) : QString();
    TColor colour = NoColor;
    // A colour that does not parse falls back to NoColor, whatever the failed call left in the
    // variable.
    if (!HexToColor(FromUtf8(entry->Color), colour)) {
        colour = NoColor;
    }
    header_->SetEntry(FromUtf8(entry->Title), FromUtf8(entry->Category), subtitle, IconFromId(FromUtf8(entry->Icon)),
                      colour);
    usernameCard_->SetValue(entry->Username);
    // Every newly shown entry starts masked.
    SetMasked();
    // Set only after masking, so a revealed state left from the previous entry does not show the
    // new password.
    passwordCard_->SetValue(entry->Password);
    passwordCard_->update();
    websiteCard_->SetValue(entry->Url);
    notesCard_->SetValue(entry->Notes);

    otpCard_->SetLink(entry->Otp);
    otpCard_->setVisible(!entry->Otp.empty());

    std::vector<THistoryLine> lines;
    lines.reserve(entry->History.size());
    for (const TPasswordHistoryItem& item : entry->History) {
        lines.emplace_back(FormatDayCount(item.Until, true), item.Password);
    }
    historyCard_->SetLines(lines);
    historyCard_->setVisible(historyCard_->Count() > 0);
}

void TDetailsPane::ToggleReveal()
{
    passwordCard_->Revealed = !passwordCard_->Revealed;
    // Glyph and accessible name follow the new state, so that the button names what the next click
    // does.
    showHideButton_->SetGlyph(passwordCard_->Revealed ? glEyeOff : glEye);
    showHideButton_->setAccessibleName(passwordCard_->Revealed ? "Hide password" : "Show password");
    passwordCard_->update();
}

void TDetailsPane::Clear()
{
    header_->SetEntry(QString(), QString(), QString(), 0, NoColor);
    for (TFieldCard* card : {usernameCard_, passwordCard_, websiteCard_, notesCard_}) {
        card->SetValue("");
    }
    otpCard_->Clear();
    otpCard_->hide();
    historyCard_->Clear();
    historyCard_->hide();
    SetMasked();
}

void TDetailsPane::SetMasked()
{
    passwordCard_->Revealed = false;
    showHideButton_->SetGlyph(glEye);
    showHideButton_->setAccessibleName("Show password");
}

void TDetailsPane::resizeEvent(QResizeEvent* event)
{
    TSurface::resizeEvent(event);
    const QRect area = rect();
    emptyState_->setGeometry(area);
    content_->setGeometry(
        area.adjusted(Scale(SpacingLeft), Scale(SpacingTop), -Scale(SpacingRight), -Scale(SpacingBottom)));
    // Comes after the new geometry because it measures the height of content_.
    FitNotesBesideHistory();
}

bool TDetailsPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == headerBar_ && event->type() == QEvent::Resize) {
        PlaceHeader();
    }
    return TSurface::eventFilter(watched, event);
}

void TDetailsPane::PlaceHeader()
{
    const int w = headerBar_->width();
    const int deleteLeft = w - Scale(DeleteButtonWidth);
    // At scale 1 a bar 400 wide has 400 - 40 - 8 - 96 = 256 left for the title and keeps the
    // caption. At 360 only 216 would remain, so the Edit button shrinks to 40 and starts at 272.
    const bool narrow = deleteLeft - Scale(EditToDelete) - Scale(EditButtonWidth) < Scale(NarrowTitleRoom);
    const int editWidth = narrow ? Scale(DeleteButtonWidth) : Scale(EditButtonWidth);
    const int editLeft = deleteLeft - Scale(EditToDelete) - editWidth;
    editButton_->SetCaption(narrow ? QString() : QString("Edit"));
    editButton_->setToolTip(narrow ? QString("Edit entry (Ctrl+E)") : QString());
    deleteButton_->setGeometry(deleteLeft, Scale(HeaderButtonSpacingV), Scale(DeleteButtonWidth),
                               Scale(HeaderButtonHeight));
    editButton_->setGeometry(editLeft, Scale(HeaderButtonSpacingV), editWidth, Scale(HeaderButtonHeight));
    // A bar too narrow for both buttons makes editLeft negative; the title then gets a width of
    // zero.
    header_->setGeometry(0, 0, std::max(editLeft, 0), headerBar_->height());
}
