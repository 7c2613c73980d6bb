// TFieldCard: a rounded card that shows one field of an entry: a small caption, the value (masked
// while it is secret), an icon tile on the left and a row of icon-only action buttons on the
// right. A notes card holds a read-only multi-line box instead of the value line.
#pragma once

#include "controls/ThemedControl.h"

#include "crypto/VaultCrypto.h"

#include <string_view>
#include <vector>

class QPlainTextEdit;
class TModernButton;

// What the value line of a card without notes box shows.
struct TFieldValueLook {
    QString Text;  // the em dash, twelve bullets or the value itself
    TColor Colour = 0;
    bool Mono = false;
};

class TFieldCard : public TThemedControl {
    Q_OBJECT

public:
    // Height Scale(70), no actions, no notes box.
    explicit TFieldCard(QWidget* parent = nullptr);
    ~TFieldCard() override;

    // The card's own fill: action buttons and the notes box sit on Surface, not on the page.
    TColor SurfaceColor() const override;

    // Plain fields: the owner sets them and calls update() afterwards (also after toggling
    // Revealed).
    QString LabelText;      // caption above the value, e.g. "PASSWORD"
    int Glyph = 0;          // glyph of the icon tile
    bool Secret = false;    // the value is masked unless Revealed
    bool Revealed = false;  // a secret value is shown in clear
    bool Mono = false;      // a non-empty value is drawn in the monospaced face

    // A 36 × 36 ghost button with the glyph, no caption and the hint as its tooltip, calling the
    // handler when clicked. The first action added sits at the right edge, later ones to its
    // left, 4 apart. The card owns the button; keep the pointer to change its glyph later.
    TModernButton* AddAction(int glyph, const QString& hint, TNotifyEvent onClick);
    const std::vector<TModernButton*>& Actions() const { return actions_; }

    // Creates the read-only, frameless notes box once (Tab skips it); later calls do nothing.
    // The box is hidden while the value is empty, so that the card's "No notes" shows.
    void EnableNotes();
    QPlainTextEdit* NotesBox() const { return notes_; }

    // Stores the value (UTF-8, possibly a secret), copies it into the notes box when there is
    // one, and repaints.
    void SetValue(std::string_view utf8);
    const TSecretString& Value() const { return value_; }

    // The right edge of the caption and value text: Width - 16 - N × (36 + 4) for N actions, so
    // the text keeps clear of the buttons.
    int TextRight() const;

    // The value line for a value, in the current palette. An empty value is the em dash in
    // TextFaint (also on a secret card); a secret not revealed is twelve bullets whatever its
    // length; otherwise the value in Text. Monospaced only for a non-empty value.
    static TFieldValueLook ValueLook(std::string_view utf8, bool secret, bool revealed, bool mono);

protected:
    void paintEvent(QPaintEvent* event) override;
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutChildren();
    void SyncNotesColours();
    void CopyValueToNotes();

    TSecretString value_;
    std::vector<TModernButton*> actions_;  // owned by the card as their Qt parent
    QPlainTextEdit* notes_ = nullptr;      // owned by the card as its Qt parent
};
