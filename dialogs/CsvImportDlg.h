// CsvImportDlg: the dialog that brings in another app's CSV export.
//
// The dialog reads the chosen file, names the program that wrote it (or, for a layout it does not
// know, lets the user choose the column of each of our fields), previews the first entries without
// their passwords and counts the entries the open vault already holds. It never changes the open
// vault: it hands back the plan of entries to add, and the caller adds them and saves.
#pragma once

#include "dialogs/ThemedDialogs.h"
#include "interchange/Interchange.h"
#include "store/VaultStore.h"

#include <QStringList>

#include <array>
#include <cstdint>

class QMenu;
class TSurface;

// A button that picks one of a list of choices: a click, Enter or Space opens a menu of them; the
// Up and Down keys step through them without the menu. Choice 0 is the first entry of the list.
class TChoiceButton : public TModernButton {
    Q_OBJECT

public:
    explicit TChoiceButton(QWidget* parent);

    const QStringList& Choices() const { return choices_; }
    int Choice() const { return choice_; }
    // Replaces the list; the choice becomes 0. OnChange is not raised.
    void SetChoices(const QStringList& choices);
    // Renames the choices and keeps the choice (clamped to the new list). OnChange is not raised.
    void RenameChoices(const QStringList& choices);
    // Clamps the index to the list; when it differs from the choice, stores it, shows it and raises
    // OnChange.
    void SetChoice(int index);

    // The menu of the choices while it is open (after a click), else nullptr.
    QMenu* Menu() const { return menu_; }
    void ShowMenu();

    TNotifyEvent OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The caption, then a down arrow at the right edge.
    void PaintText(QPainter& canvas) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowChoice();

    QStringList choices_;
    int choice_ = 0;
    QMenu* menu_ = nullptr;
};

// Entries shown in the preview at most.
inline constexpr int CsvPreviewRows = 5;

class TCsvImportDialog : public TThemedDialog {
    Q_OBJECT

public:
    // Reads the file at once; a file that cannot be read shows its message and offers nothing to
    // import. The vault is only read, to find the entries it already holds.
    TCsvImportDialog(QWidget* owner, const QString& fileName, const TVault& vault);
    ~TCsvImportDialog() override;

    const QString& FileName() const { return fileName_; }
    // Reads another file in place of the current one, as "Choose file…" does after the choice.
    void LoadFile(const QString& fileName);

    bool FileRead() const { return readError_.isEmpty(); }
    const QString& ReadError() const { return readError_; }
    TCsvLayout Layout() const { return layout_; }
    // The entries the file gives (with the current columns for an unknown layout) and, of those,
    // the ones that are already in the vault or repeat an earlier row.
    std::int32_t EntriesInFile() const { return entriesInFile_; }
    std::int32_t Skipped() const { return plan_.Skipped; }
    std::int32_t ToAdd() const { return static_cast<std::int32_t>(plan_.Entries.size()); }

    // For an unknown layout: the column (from 0; TCsvMapping::NoColumn for none) that fills the
    // field, as its picker does.
    void SetColumn(TImportField field, std::int32_t column);
    TChoiceButton* ColumnPicker(TImportField field) const { return pickers_[static_cast<std::size_t>(field)]; }
    // For an unknown layout: whether the first row names the columns (and is not imported), as the
    // switch does. Without a header row the pickers name the columns by number.
    void SetFirstRowIsHeader(bool header);
    TToggleSwitch* HeaderSwitch() const { return headerSwitch_; }

    TTextLabel* LayoutText() const { return layoutText_; }
    TTextLabel* CountText() const { return countText_; }
    TModernButton* ChooseButton() const { return chooseButton_; }

    // Hands the plan over; the dialog keeps none.
    TImportPlan TakePlan();

private:
    // The entries of the file as it is read and mapped now, the preview and the plan.
    void Rebuild();
    // Places the parts for a known layout, an unknown one or an unreadable file.
    void Arrange();
    void ShowPreview(const std::vector<TImportPreviewRow>& rows);
    // The button row and the note beside it at the bottom, the primary button fitted to its caption.
    void PlaceButtons();
    void ChooseAnotherFile();
    // "None", then a name for each column of the file (none for a known layout).
    QStringList ColumnChoices() const;

    QString fileName_;
    const TVault& vault_;
    double importTime_;
    int clientHeight_ = 0;  // design pixels

    TCsvTable table_;
    TCsvLayout layout_ = TCsvLayout::clUnknown;
    QString readError_;
    TCsvMapping mapping_;
    TImportPlan plan_;
    std::int32_t entriesInFile_ = 0;

    TTextLabel* fileText_ = nullptr;
    TModernButton* chooseButton_ = nullptr;
    TTextLabel* layoutText_ = nullptr;
    TTextLabel* countText_ = nullptr;
    TTextLabel* columnsCaption_ = nullptr;
    TToggleSwitch* headerSwitch_ = nullptr;
    std::array<TTextLabel*, ImportFieldCount> fieldLabels_{};
    std::array<TChoiceButton*, ImportFieldCount> pickers_{};
    TTextLabel* previewCaption_ = nullptr;
    TSurface* previewPanel_ = nullptr;
    std::vector<TTextLabel*> previewCells_;  // row after row, four to a row; the headings first
    TTextLabel* previewEmpty_ = nullptr;
    TTextLabel* noteText_ = nullptr;
};

// "1 entry", "12 entries".
QString EntryCountText(std::int32_t count);

// Shows the import dialog for the file. True when the user chose "Import N entries": plan then
// holds the entries to add and the count of those skipped, and fileName the file they came from
// (the user may have chosen another one in the dialog). Otherwise false with an empty plan.
bool ShowCsvImportDialog(QWidget* owner, const TVault& vault, QString& fileName, TImportPlan& plan);
