// TDetailsPane: the right-hand pane of the vault view. It shows the selected entry (a header with
// the Edit and Delete buttons, then cards for the username, password, one-time code (only for an
// entry with one), website and notes, and below the notes the password history (only for an entry
// with earlier passwords)) or, with nothing selected, an empty state. The cards hold copies of the
// entry's fields only while it is shown.
#pragma once

#include "controls/Surface.h"

class TEmptyState;
class TEntryHeader;
class TFieldCard;
class THistoryCard;
class TModernButton;
class TOtpCard;
class TVaultEntry;

class TDetailsPane : public TSurface {
    Q_OBJECT

public:
    explicit TDetailsPane(QWidget* parent);

    // Shows the entry, masked; nullptr shows the empty state for an empty or a browsed vault.
    void ShowEntry(const TVaultEntry* entry, bool vaultEmpty);
    // Shows or masks the password.
    void ToggleReveal();
    // Lets go of every copy of the last entry's fields.
    void Clear();

    TEmptyState* EmptyState() const { return emptyState_; }
    TSurface* Content() const { return content_; }
    TEntryHeader* Header() const { return header_; }
    TModernButton* EditButton() const { return editButton_; }
    TModernButton* DeleteButton() const { return deleteButton_; }
    TFieldCard* UsernameCard() const { return usernameCard_; }
    TFieldCard* PasswordCard() const { return passwordCard_; }
    TFieldCard* WebsiteCard() const { return websiteCard_; }
    TFieldCard* NotesCard() const { return notesCard_; }
    TOtpCard* OtpCard() const { return otpCard_; }
    THistoryCard* HistoryCard() const { return historyCard_; }
    TModernButton* ShowHideButton() const { return showHideButton_; }
    // The buttons at the right of the cards: copy username, copy password, copy URL, open.
    TModernButton* CopyUsernameButton() const;
    TModernButton* CopyPasswordButton() const;
    TModernButton* CopyWebsiteButton() const;
    TModernButton* OpenWebsiteButton() const;
    TModernButton* CopyOtpButton() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceHeader();
    void SetMasked();
    void HistoryOpenChanged();
    void FitNotesBesideHistory();

    TEmptyState* emptyState_ = nullptr;
    TSurface* content_ = nullptr;
    TSurface* headerBar_ = nullptr;
    TEntryHeader* header_ = nullptr;
    TModernButton* editButton_ = nullptr;
    TModernButton* deleteButton_ = nullptr;
    TFieldCard* usernameCard_ = nullptr;
    TFieldCard* passwordCard_ = nullptr;
    TFieldCard* websiteCard_ = nullptr;
    TFieldCard* notesCard_ = nullptr;
    TOtpCard* otpCard_ = nullptr;
    THistoryCard* historyCard_ = nullptr;
    TModernButton* showHideButton_ = nullptr;
};
