// THistoryCard: an entry's earlier passwords, below its notes. Collapsed it is a single line,
// "Password history (N)", with a chevron; opened (a click on that line, or Space or Enter while it
// has the focus) it lists one row per password, newest first: the date it stopped being current
// and the password, masked, with its own show / hide and copy buttons. Rows that do not fit
// scroll. The card keeps copies of the passwords only while they are shown.
#pragma once

#include "controls/ThemedControl.h"

#include "crypto/VaultCrypto.h"

#include <functional>
#include <string_view>
#include <vector>

class QScrollArea;
class TModernButton;

// One row as the owner gives it: the date already formatted, the password.
struct THistoryLine {
    QString Date;
    TSecretString Password;

    THistoryLine() = default;
    THistoryLine(QString date, std::string_view password) : Date(std::move(date)), Password(password) {}
    THistoryLine(const THistoryLine&) = default;
    THistoryLine& operator=(const THistoryLine&) = default;
    // Copy only, no move: a moved-from short text would leave its bytes behind.
    ~THistoryLine() { WipeString(Password); }
};

// One row of an opened history card.
class THistoryRow : public TThemedControl {
    Q_OBJECT

public:
    THistoryRow(QWidget* parent, const THistoryLine& line);
    ~THistoryRow() override;

    const QString& Date() const { return date_; }
    const TSecretString& Password() const { return password_; }
    bool Revealed() const { return revealed_; }
    void ToggleReveal();
    // The value line as painted: twelve bullets while masked.
    QString ShownPassword() const;

    TModernButton* CopyButton() const { return copy_; }
    TModernButton* RevealButton() const { return reveal_; }

protected:
    void PaintText(QPainter& canvas) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString date_;
    TSecretString password_;
    bool revealed_ = false;
    TModernButton* copy_ = nullptr;
    TModernButton* reveal_ = nullptr;
};

class THistoryCard : public TThemedControl {
    Q_OBJECT

public:
    // Collapsed and empty; a tab stop.
    explicit THistoryCard(QWidget* parent = nullptr);
    ~THistoryCard() override;

    // The card's own fill, behind the rows and their buttons.
    TColor SurfaceColor() const override;

    // Replaces the rows (newest first); the card collapses and every row starts masked.
    void SetLines(const std::vector<THistoryLine>& lines);
    // Drops the rows, wiping their copies.
    void Clear() { SetLines({}); }
    int Count() const { return int(rows_.size()); }
    const std::vector<THistoryRow*>& Rows() const { return rows_; }

    bool IsOpen() const { return open_; }
    void SetOpen(bool open);
    void Toggle() { SetOpen(!open_); }
    // "Password history (N)".
    QString HeaderText() const;

    // The height that shows the header alone, and the header with every row.
    int CollapsedHeight() const;
    int OpenHeight() const;
    // The least height of an opened card: the header and one row.
    int OpenMinimumHeight() const;

    // The header alone while collapsed, every row while open.
    QSize sizeHint() const override;

    // Raised with the row's index when its copy button is clicked.
    std::function<void(int row)> OnCopy;
    // Raised after the card opened or collapsed.
    TNotifyEvent OnOpenChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void PaintShapes(TLayer& layer) override;
    void PaintText(QPainter& canvas) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void LayoutRows();
    void SyncScrollColours();

    bool open_ = false;
    std::vector<THistoryRow*> rows_;  // owned by the row box as their Qt parent
    QScrollArea* scroll_ = nullptr;
    QWidget* rowBox_ = nullptr;
};
