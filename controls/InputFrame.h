// TInputFrame: the rounded, themed frame around a borderless edit box or multi-line memo, with
// an optional leading icon and an eye button that shows or hides a password.
#pragma once

#include "controls/ThemedControl.h"

#include "crypto/VaultCrypto.h"

#include <string_view>

class QLineEdit;
class QPlainTextEdit;

class TInputFrame : public TThemedControl {
    Q_OBJECT

public:
    // glyph: leading icon (0 for none). reveal: an eye button and a masked edit box; ignored
    // for a multi-line frame. Height Scale(42), I-beam cursor.
    TInputFrame(QWidget* parent, int glyph, bool reveal, bool multiLine);
    ~TInputFrame() override;

    // The hosted editor: exactly one of them exists. Owners use it for a hint text, a read-only
    // flag or a change handler.
    QLineEdit* Edit() const { return edit_; }
    QPlainTextEdit* Memo() const { return memo_; }

    int Glyph() const { return glyph_; }
    bool CanReveal() const { return canReveal_; }
    bool Revealed() const { return revealed_; }
    bool Focused() const { return focused_; }

    // Longest text a memo shows; an edit box holds its maxLength (32767 characters by default).
    static constexpr qsizetype MaxMemoLength = 100000;

    QString Text() const;
    // A text longer than the editor holds is shown cut, and the editor is read-only while it
    // shows it (see HoldsCutText).
    void SetText(const QString& text);

    // The text as UTF-8 in wiping memory, for passwords. The byte copy made on the way is wiped.
    TSecretString SecretText() const;
    void SetSecretText(std::string_view utf8);

    // Whether the editor shows only the start of a longer text given to SetText. Its owner keeps
    // the whole text then, rather than reading the cut one back.
    bool HoldsCutText() const { return cut_; }

    // Empties the editor and its undo history. A password box (one with the eye) overwrites its
    // buffers first, as it does in SetSecretText and when it is destroyed; read a password with
    // SecretText, not as a Text that would be overwritten with it.
    void Clear();

    // Gives the keyboard focus to the editor when it can take it.
    void FocusEditor();

    // Shows the password in clear (true) or masks it (false) and switches the eye glyph. The eye
    // button and Alt+F8 in the edit box toggle it.
    void SetRevealed(bool revealed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void PaintShapes(TLayer& layer) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Editor() const;
    bool InRevealZone(int x) const;
    int EditTop() const;
    void LayoutEditor();
    void SyncEditorColours();
    void OverwriteEditBuffers();
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    void SetCut(bool cut);

    QLineEdit* edit_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    int glyph_ = 0;
    bool canReveal_ = false;
    bool revealed_ = false;
    bool focused_ = false;
    bool cut_ = false;
    bool readOnlyBeforeCut_ = false;
};
