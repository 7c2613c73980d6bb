// The import dialog for other apps' CSV exports: the file, its layout, the columns of an unknown
// layout, a preview without passwords, and the count of entries to add.
#include "dialogs/CsvImportDlg.h"

#include "platform/FileChoice.h"
#include "theme/BusyCursor.h"
#include "theme/SecretText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int ClientWidth = 640;
constexpr int ContentLeft = 24;
constexpr int ContentWidth = 592;
constexpr int SectionLeft = 26;
constexpr int ChooseWidth = 132;
constexpr int ChoiceArrowWidth = 30;           // right of a choice button's caption: the arrow and its margins
constexpr int ButtonRowHeight = 24 + 40 + 24;  // the gap above the buttons, the buttons, the margin

constexpr int FirstSectionTop = 156;
constexpr int SectionCaptionHeight = 20;
constexpr int SectionGap = 22;  // from a section caption to its content

// The columns of an unknown layout: two columns of four fields, a name and a picker each.
constexpr int HeaderSwitchWidth = 260;
constexpr int ColumnsGap = 30;  // from the columns caption (and the switch beside it) to the pickers
constexpr int FieldRows = 4;
constexpr int FieldRowHeight = 36;
constexpr int FieldRowGap = 8;
constexpr int FieldNameWidth = 104;
constexpr int PickerWidth = 176;
constexpr int SecondFieldColumn = 336;
// Four rows and the three gaps between them: 4 * 36 + 3 * 8 = 168.
constexpr int ColumnsHeight = FieldRows * FieldRowHeight + (FieldRows - 1) * FieldRowGap;

// The preview: a rounded panel holding a heading row and CsvPreviewRows rows.
constexpr int PreviewPadding = 14;
constexpr int PreviewHeadingHeight = 24;
constexpr int PreviewRowHeight = 24;
// 28 - 6 + 24 + 120 = 166. The heading starts at 10 and the last row ends at 156, so 10 remain
// free above and below; the 6 taken off matches the offsets used when the cells are placed.
constexpr int PreviewHeight = 2 * PreviewPadding - 6 + PreviewHeadingHeight + CsvPreviewRows * PreviewRowHeight;
constexpr int PreviewGapAfter = 24;
constexpr int PreviewColumns = 4;
// With the three gaps of 4 the columns take 572; starting at 14, the last one ends at 586 in a
// panel 592 wide.
constexpr int PreviewColumnWidths[PreviewColumns] = {160, 136, 166, 98};
constexpr int PreviewColumnGap = 4;

const char* const DialogTitle = "Import from another app";
const char* const FileFilter = "CSV files (*.csv);;All files (*)";
const char* const NoteCaption = "Passwords are imported but never shown here.";

QString PlainText(const TSecretString& text)
{
    return FromUtf8(std::string_view(text.data(), text.size()));
}

// Takes the name from row 0, so it suits only a table whose first row is a header. A blank heading
// falls back to the number counted from 1: column 0 becomes "Column 1".
QString ColumnName(const TCsvTable& table, std::int32_t column)
{
    QString name;
    if (table.RowCount() > 0) {
        name = TrimControl(FromUtf8(table.Field(0, column)));
    }
    return name.isEmpty() ? QStringLiteral("Column %1").arg(column + 1) : name;
}

// The colours of a pop-up menu, which is a window of its own and takes none from the dialog.
void ThemeMenu(QMenu& menu)
{
    QPalette colours = menu.palette();
    // Qt styles differ in the role they paint a menu's background with, so the related roles all
    // get the same colour; the text and border roles below are treated alike.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        colours.setColor(role, ToQColor(Palette.Surface));
    }
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(role, ToQColor(Palette.Text));
    }
    colours.setColor(QPalette::Highlight, ToQColor(Palette.AccentSoft));
    colours.setColor(QPalette::HighlightedText, ToQColor(Palette.Text));
    for (const QPalette::ColorRole role : {QPalette::Mid, QPalette::Dark, QPalette::Light}) {
        colours.setColor(role, ToQColor(Palette.Border));
    }
    menu.setPalette(colours);
}

}  // namespace

QString EntryCountText(std::int32_t count)
{
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

// Choice button
// -------------

TChoiceButton::TChoiceButton(QWidget* parent) : TModernButton(parent)
{
    SetKind(bkSecondary);
    Alignment = 0;
    // The button uses OnClick for its own menu. An owner listens to OnChange instead; assigning
    // another OnClick would take the menu away from the mouse.
    OnClick = [this] { ShowMenu(); };
}

void TChoiceButton::SetChoices(const QStringList& choices)
{
    choices_ = choices;
    choice_ = 0;
    ShowChoice();
}

void TChoiceButton::RenameChoices(const QStringList& choices)
{
    choices_ = choices;
    // With three names left, a choice of 5 becomes 2. An empty list gives an upper bound of 0, not
    // -1, so the choice is 0 and ShowChoice shows an empty caption.
    choice_ = std::clamp(choice_, 0, std::max(0, static_cast<int>(choices_.size()) - 1));
    ShowChoice();
}

void TChoiceButton::SetChoice(int index)
{
    index = std::clamp(index, 0, std::max(0, static_cast<int>(choices_.size()) - 1));
    // Stepping past either end is clamped back to the current choice and ends here, so it raises
    // no OnChange and causes no needless rebuild.
    if (index == choice_) {
        return;
    }
    choice_ = index;
    ShowChoice();
    if (OnChange) {
        OnChange();
    }
}

void TChoiceButton::ShowChoice()
{
    // The caption is cut to the button, leaving room for the padding and the arrow.
    const QString name = choice_ < choices_.size() ? choices_[choice_] : QString();
    const QFontMetrics metrics(ThemeFont(FontSize, false, false));
    const int room = width() - Scale(16) - Scale(ChoiceArrowWidth);
    // A button narrower than its padding and arrow gives a negative room, which is held at 0. Only
    // the caption is shortened; choices_ keeps the full names for the menu.
    SetCaption(metrics.elidedText(name, Qt::ElideRight, std::max(room, 0)));
}

void TChoiceButton::PaintText(QPainter& canvas)
{
    TModernButton::PaintText(canvas);
    const TColor colour = isEnabled() ? Palette.TextMuted : Palette.TextFaint;
    DrawTextIn(canvas, QRect(0, 0, width() - Scale(14), height()), QString::fromUtf8("\u25BE"), FontSize, false, colour,
               ahRight, avCenter, false, false);
}

void TChoiceButton::ShowMenu()
{
    // Hiding a menu that is still open runs its aboutToHide handler, which clears menu_ and
    // schedules the deletion before the new menu takes its place.
    if (menu_ != nullptr) {
        menu_->hide();
    }
    auto* menu = new QMenu(this);
    ThemeMenu(*menu);
    for (int i = 0; i < choices_.size(); ++i) {
        // A menu reads "&" as the mark of a shortcut letter; a column's name shows as written.
        QAction* action =
            menu->addAction(QString(choices_[i]).replace('&', QStringLiteral("&&")), [this, i] { SetChoice(i); });
        // The current choice in bold and highlighted, where the arrow keys start.
        if (i == choice_) {
            QFont bold = menu->font();
            bold.setBold(true);
            action->setFont(bold);
            menu->setActiveAction(action);
        }
    }
    QObject::connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Deleted later: the menu is hidden before it runs the chosen action.
        menu->deleteLater();
        // The handler belongs to one particular menu, so it clears the pointer only if that menu
        // is still the current one and not a newer one.
        if (menu_ == menu) {
            menu_ = nullptr;
        }
    });
    menu_ = menu;
    // Opens below the button's lower left corner and returns at once; the choice arrives later
    // through the action's call to SetChoice.
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// Up and Down are consumed even at the ends of the list, where SetChoice changes nothing. Other
// keys go to the base class.
void TChoiceButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        event->accept();
        SetChoice(choice_ - 1);
        return;
    case Qt::Key_Down:
        event->accept();
        SetChoice(choice_ + 1);
        return;
    default:
        TModernButton::keyPressEvent(event);
        return;
    }
}

// The caption was cut to the old width, so it is cut again from the full name. This also corrects
// a caption set before the button got its geometry.
void TChoiceButton::resizeEvent(QResizeEvent* event)
{
    TModernButton::resizeEvent(event);
    ShowChoice();
}

// The dialog
// ----------

TCsvImportDialog::TCsvImportDialog(QWidget* owner, const QString& fileName, const TVault& vault)
    : TThemedDialog(owner, QString::fromUtf8(DialogTitle), ClientWidth, 430), vault_(vault),
      importTime_(LocalDayCountNow())
{
    // The title ends 16 short of the "Choose file…" button, which shares its row.
    AddText(QString::fromUtf8(DialogTitle), ContentLeft, 22, ContentWidth - ChooseWidth - 16, 30, 13, true, prText,
            false);
    fileText_ = AddText(QString(), ContentLeft, 54, ContentWidth, 36, 9, false, prTextMuted, true);
    fileText_->setObjectName(QStringLiteral("file"));

    chooseButton_ = new TModernButton(this);
    chooseButton_->setObjectName(QStringLiteral("choose"));
    chooseButton_->SetKind(bkSecondary);
    chooseButton_->SetGlyph(glFolder);
    chooseButton_->SetCaption(QString::fromUtf8("Choose file\u2026"));
    chooseButton_->setGeometry(Scale(ContentLeft + ContentWidth - ChooseWidth), Scale(18), Scale(ChooseWidth),
                               Scale(36));
    chooseButton_->OnClick = [this] { ChooseAnotherFile(); };

    layoutText_ = AddText(QString(), ContentLeft, 98, ContentWidth, 24, 11, true, prText, false);
    layoutText_->setObjectName(QStringLiteral("layout"));
    countText_ = AddText(QString(), ContentLeft, 124, ContentWidth, 22, 9, false, prTextMuted, false);
    countText_->setObjectName(QStringLiteral("count"));

    columnsCaption_ = AddText(QStringLiteral("COLUMN OF EACH FIELD"), SectionLeft, FirstSectionTop, ContentWidth,
                              SectionCaptionHeight, 8, true, prTextMuted, false);
    headerSwitch_ = new TToggleSwitch(this);
    headerSwitch_->setObjectName(QStringLiteral("header row"));
    headerSwitch_->setGeometry(Scale(ContentLeft + ContentWidth - HeaderSwitchWidth), Scale(FirstSectionTop - 3),
                               Scale(HeaderSwitchWidth), Scale(26));
    headerSwitch_->SetCaption(QStringLiteral("First row names the columns"));
    headerSwitch_->SetChecked(true);
    // Attached after the SetChecked above, so that call cannot reach SetFirstRowIsHeader while
    // pickers_ still holds null pointers.
    headerSwitch_->OnChange = [this] { SetFirstRowIsHeader(headerSwitch_->Checked()); };
    for (std::size_t i = 0; i < ImportFieldCount; ++i) {
        const auto field = static_cast<TImportField>(i);
        // The position 0, 0 is provisional: Arrange places the labels and pickers each time a file
        // is loaded.
        fieldLabels_[i] = AddText(FromUtf8(ImportFieldName(field)), 0, 0, FieldNameWidth, FieldRowHeight, 9, false,
                                  prTextMuted, false);
        pickers_[i] = new TChoiceButton(this);
        pickers_[i]->setObjectName(QStringLiteral("column %1").arg(i));
        pickers_[i]->OnChange = [this, i] {
            // Choice 0 is "None", so choice n stands for column n - 1: choice 3 gives column 2.
            // "None" gives -1, which has to stay equal to TCsvMapping::NoColumn for Rebuild to see
            // the field as unset.
            mapping_.Columns[i] = pickers_[i]->Choice() - 1;
            Rebuild();
        };
    }

    previewCaption_ = AddText(QStringLiteral("PREVIEW"), SectionLeft, 0, ContentWidth, SectionCaptionHeight, 8, true,
                              prTextMuted, false);
    previewPanel_ = new TSurface(this);
    previewPanel_->FillRole = prSurface;
    previewPanel_->Radius = Scale(10);
    previewPanel_->HasBorder = true;
    previewPanel_->resize(Scale(ContentWidth), Scale(PreviewHeight));
    const char* const headings[PreviewColumns] = {"TITLE", "USERNAME", "WEBSITE", "CATEGORY"};
    // Row 0 holds the headings, hence the <=: six rows of four make 24 cells. The headings sit at
    // y = 10, the first entry at 14 - 2 + 24 = 36, the second at 60.
    for (int row = 0; row <= CsvPreviewRows; ++row) {
        int x = PreviewPadding;
        const int y =
            row == 0 ? PreviewPadding - 4 : PreviewPadding - 2 + PreviewHeadingHeight + (row - 1) * PreviewRowHeight;
        for (int column = 0; column < PreviewColumns; ++column) {
            auto* cell = new TTextLabel(previewPanel_);
            cell->setGeometry(Scale(x), Scale(y), Scale(PreviewColumnWidths[column]),
                              Scale(row == 0 ? PreviewHeadingHeight : PreviewRowHeight));
            cell->FontSize = row == 0 ? 8 : 9;
            cell->Bold = row == 0;
            cell->ColorRole = row == 0 ? prTextFaint : (column == 0 ? prText : prTextMuted);
            if (row == 0) {
                cell->SetCaption(QString::fromLatin1(headings[column]));
            }
            // The order of these appends is what ShowPreview computes its index from, so a change
            // to either loop has to be matched there.
            previewCells_.push_back(cell);
            x += PreviewColumnWidths[column] + PreviewColumnGap;
        }
    }
    previewEmpty_ = new TTextLabel(previewPanel_);
    previewEmpty_->setGeometry(Scale(PreviewPadding), Scale(PreviewPadding + PreviewHeadingHeight),
                               Scale(ContentWidth - 2 * PreviewPadding),
                               Scale(PreviewHeight - 2 * PreviewPadding - PreviewHeadingHeight));
    previewEmpty_->FontSize = 9;
    previewEmpty_->ColorRole = prTextMuted;
    previewEmpty_->AlignH = ahCenter;

    noteText_ = AddText(QString::fromUtf8(NoteCaption), ContentLeft, 0, 300, 40, 9, false, prTextFaint, true);
    noteText_->AlignV = avCenter;

    AddButtons(
        QStringLiteral("Import"), bkPrimary,
        [this] {
            // The button is disabled while nothing can be added; this check keeps the rule even if
            // the callback is reached another way.
            if (ToAdd() > 0) {
                Accept();
            }
        },
        true);
    PrimaryButton()->SetGlyph(glCheck);

    // Has to come last, because loading writes to the labels, pickers, preview cells and buttons
    // created above.
    LoadFile(fileName);
}

TCsvImportDialog::~TCsvImportDialog() = default;

// Clears all that came from the previous file before reading, so a failed read cannot show old
// rows or columns. The table, layout and error are settled first, since ColumnChoices, Arrange and
// Rebuild all decide by them.
void TCsvImportDialog::LoadFile(const QString& fileName)
{
    fileName_ = fileName;
    fileText_->SetCaption(QDir::toNativeSeparators(fileName));
    table_.Clear();
    layout_ = TCsvLayout::clUnknown;
    readError_.clear();
    mapping_ = TCsvMapping();
    {
        // The inner block ends this object's life before the controls are updated, so it covers
        // only the reading and recognising.
        const TBusyCursor busy;
        try {
            table_ = ReadCsvFile(QFile::encodeName(fileName).toStdString());
            if (table_.RowCount() == 0) {
                // An empty file is turned into a read error, so FileRead() is false and the rest
                // of the dialog handles it like an unreadable one.
                readError_ = QStringLiteral("This file holds no rows.");
            }
            layout_ = RecognizeCsvLayout(table_);
        } catch (const std::exception& error) {
            // ECsvError names the line; EFileError is the file layer's own message.
            table_.Clear();
            readError_ = QString::fromUtf8(error.what());
        }
    }

    headerSwitch_->SetChecked(true);
    for (TChoiceButton* picker : pickers_) {
        // SetChoices raises no OnChange, so the pickers go back to "None" without a rebuild for
        // each; the single Rebuild below does the work. mapping_ was reset above and agrees with
        // them.
        picker->SetChoices(ColumnChoices());
    }
    Arrange();
    Rebuild();

    // The focus goes to the likely next step: choosing columns, importing, or picking another
    // file.
    if (FileRead() && layout_ == TCsvLayout::clUnknown) {
        pickers_[0]->setFocus();
    } else if (FileRead()) {
        PrimaryButton()->setFocus();
    } else {
        chooseButton_->setFocus();
    }
}

QStringList TCsvImportDialog::ColumnChoices() const
{
    QStringList choices{QStringLiteral("None")};
    if (FileRead() && layout_ == TCsvLayout::clUnknown) {
        for (std::int32_t column = 0; column < table_.MaxColumnCount(); ++column) {
            // Without a header row the first row is data, perhaps a password: never shown as a name.
            choices << (mapping_.FirstRowIsHeader ? ColumnName(table_, column)
                                                  : QStringLiteral("Column %1").arg(column + 1));
        }
    }
    return choices;
}

void TCsvImportDialog::SetFirstRowIsHeader(bool header)
{
    // A call from code first flips the switch, whose OnChange calls back with both values equal
    // and does the work. A click has already flipped the switch, so it goes straight on.
    if (header != headerSwitch_->Checked()) {
        headerSwitch_->SetChecked(header);  // raises OnChange, which comes back here
        return;
    }
    // Reached when the switch is set to the state the mapping already has; the names and the plan
    // would come out the same.
    if (header == mapping_.FirstRowIsHeader) {
        return;
    }
    mapping_.FirstRowIsHeader = header;
    const QStringList choices = ColumnChoices();
    for (TChoiceButton* picker : pickers_) {
        // Renaming keeps each picker's position, which still means the same column with or without
        // a header. SetChoices would reset the pickers to "None" while mapping_.Columns kept its
        // values.
        picker->RenameChoices(choices);
    }
    Rebuild();
}

void TCsvImportDialog::SetColumn(TImportField field, std::int32_t column)
{
    // The 1 added steps over "None": column 2 selects choice 3, and the picker's OnChange stores 2
    // in the mapping and rebuilds. A column beyond the last is clamped to the last.
    ColumnPicker(field)->SetChoice(column + 1);
}

TImportPlan TCsvImportDialog::TakePlan()
{
    TImportPlan plan = std::move(plan_);
    // A move may leave the plain count of skipped entries as it was, so a fresh plan replaces the
    // moved one.
    plan_ = TImportPlan();
    return plan;
}

void TCsvImportDialog::Arrange()
{
    const bool mapping = FileRead() && layout_ == TCsvLayout::clUnknown;
    columnsCaption_->setVisible(mapping);
    headerSwitch_->setVisible(mapping);
    for (std::size_t i = 0; i < ImportFieldCount; ++i) {
        // The fields fill the left column from top to bottom, then the right one. Field 5 gets
        // column 1, row 1: left 336, top 156 + 30 + 44 = 230.
        const int column = static_cast<int>(i) / FieldRows;
        const int row = static_cast<int>(i) % FieldRows;
        const int left = column == 0 ? ContentLeft : SecondFieldColumn;
        const int top = FirstSectionTop + ColumnsGap + row * (FieldRowHeight + FieldRowGap);
        fieldLabels_[i]->setGeometry(Scale(left), Scale(top), Scale(FieldNameWidth), Scale(FieldRowHeight));
        pickers_[i]->setGeometry(Scale(left + FieldNameWidth), Scale(top), Scale(PickerWidth), Scale(FieldRowHeight));
        fieldLabels_[i]->setVisible(mapping);
        pickers_[i]->setVisible(mapping);
    }

    // The preview moves up into the place of the pickers when these are hidden: its top is 156
    // then, and 156 + 30 + 168 + 24 = 378 with them.
    const int previewTop = mapping ? FirstSectionTop + ColumnsGap + ColumnsHeight + PreviewGapAfter : FirstSectionTop;
    previewCaption_->move(Scale(SectionLeft), Scale(previewTop));
    previewPanel_->move(Scale(ContentLeft), Scale(previewTop + SectionGap));
    // Gives 432 without the pickers and 654 with them. The height is kept because Rebuild places
    // the buttons again without calling Arrange.
    clientHeight_ = previewTop + SectionGap + PreviewHeight + ButtonRowHeight;
    SetClientHeight(clientHeight_);
    PlaceButtons();
}

void TCsvImportDialog::PlaceButtons()
{
    // The buttons are 40 high with a margin of 24 below: a height of 432 puts them at 368.
    const int top = Scale(clientHeight_ - 24 - 40);
    TModernButton* import = PrimaryButton();
    import->FitWidth();
    import->resize(std::max(import->width(), Scale(100)), Scale(40));
    import->move(width() - Scale(24) - import->width(), top);
    // Placed from right to left: Cancel depends on the fitted width of the primary button, and the
    // note below gets what is left, ending 16 before Cancel.
    CancelButton()->move(import->x() - Scale(10) - CancelButton()->width(), top);
    noteText_->move(Scale(ContentLeft), top);
    noteText_->resize(CancelButton()->x() - Scale(ContentLeft + 16), Scale(40));
}

// Works everything out again from table_, layout_ and mapping_, in the order entries, preview,
// plan, texts, buttons. Any change to those three has to be followed by a call here, or the plan
// handed over no longer fits what is shown.
void TCsvImportDialog::Rebuild()
{
    TImportedEntries entries;
    if (FileRead()) {
        try {
            entries = layout_ == TCsvLayout::clUnknown ? EntriesFromMapping(table_, mapping_, importTime_)
                                                       : EntriesFromLayout(table_, layout_, importTime_);
        } catch (const std::exception& error) {
            // Setting readError_ turns FileRead() false, so the branches below show this message,
            // and the emptied list leads to nothing being offered for import.
            readError_ = QString::fromUtf8(error.what());
            entries.clear();
        }
    }
    // The count and the preview are taken before PlanImport, because entries is moved from there
    // and must not be read afterwards.
    entriesInFile_ = static_cast<std::int32_t>(entries.size());
    ShowPreview(ImportPreview(entries, CsvPreviewRows));
    plan_ = PlanImport(vault_, std::move(entries));

    const bool mapping = FileRead() && layout_ == TCsvLayout::clUnknown;
    // Tells an unknown layout with no column chosen yet, which asks for a choice, from one whose
    // chosen columns give no entries.
    bool anyColumn = false;
    for (const std::int32_t column : mapping_.Columns) {
        anyColumn = anyColumn || column != TCsvMapping::NoColumn;
    }

    if (!FileRead()) {
        layoutText_->ColorRole = prDanger;
        layoutText_->SetCaption(QStringLiteral("This file cannot be imported"));
        countText_->ColorRole = prDanger;
        countText_->SetCaption(readError_);
    } else {
        layoutText_->ColorRole = prText;
        layoutText_->SetCaption(mapping ? QStringLiteral("Layout not recognised")
                                        : QStringLiteral("Recognised: %1").arg(FromUtf8(CsvLayoutName(layout_))));
        countText_->ColorRole = prTextMuted;
        QString counts;
        if (mapping && !anyColumn) {
            // Twelve rows with a header count as 11; a file holding only its header counts as 0.
            const std::int32_t dataRows = std::max(table_.RowCount() - (mapping_.FirstRowIsHeader ? 1 : 0), 0);
            counts = QStringLiteral("%1 in the file. Choose the column of each field below.")
                         .arg(dataRows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(dataRows));
        } else {
            counts = EntryCountText(entriesInFile_) + QStringLiteral(" in the file");
            if (plan_.Skipped > 0) {
                counts +=
                    QString::fromUtf8(" \u00B7 %1 already in your vault, skipped")
                        .arg(plan_.Skipped == 1 ? QStringLiteral("1 is") : QStringLiteral("%1 are").arg(plan_.Skipped));
            }
        }
        countText_->SetCaption(counts);
    }
    // ColorRole is set by assignment, so a repaint is requested here for the case where only the
    // colour changed.
    layoutText_->update();
    countText_->update();

    if (!FileRead()) {
        previewEmpty_->SetCaption(QStringLiteral("Nothing to show"));
    } else if (mapping && !anyColumn) {
        previewEmpty_->SetCaption(QStringLiteral("The entries show here once a column is chosen"));
    } else {
        previewEmpty_->SetCaption(QStringLiteral("No entries in this file"));
    }
    // Depends on the entries in the file, not on those to add: if each one is already in the
    // vault, the preview still lists them while the import button is disabled.
    previewEmpty_->setVisible(entriesInFile_ == 0);

    PrimaryButton()->SetCaption(QStringLiteral("Import ") + EntryCountText(ToAdd()));
    PrimaryButton()->setEnabled(ToAdd() > 0);
    // The caption's length varies with the count, as from "Import 1 entry" to "Import 120
    // entries", so the button is fitted again and its neighbours move with it.
    PlaceButtons();
}

void TCsvImportDialog::ShowPreview(const std::vector<TImportPreviewRow>& rows)
{
    for (int row = 0; row < CsvPreviewRows; ++row) {
        const bool shown = static_cast<std::size_t>(row) < rows.size();
        // The 1 added skips the headings: entry row 0 starts at cell 4 and row 4 at cell 20, the
        // last start with four cells left.
        TTextLabel** cells = &previewCells_[static_cast<std::size_t>((row + 1) * PreviewColumns)];
        if (!shown) {
            // Rows without an entry are blanked, since they may still show one from an earlier
            // file or mapping.
            for (int column = 0; column < PreviewColumns; ++column) {
                cells[column]->SetCaption(QString());
            }
            continue;
        }
        const TImportPreviewRow& entry = rows[static_cast<std::size_t>(row)];
        cells[0]->SetCaption(PlainText(entry.Title));
        cells[1]->SetCaption(PlainText(entry.Username));
        cells[2]->SetCaption(PlainText(entry.Website));
        cells[3]->SetCaption(PlainText(entry.Category));
    }
}

void TCsvImportDialog::ChooseAnotherFile()
{
    TFileRequest request;
    request.Title = QString::fromUtf8(DialogTitle);
    request.Filter = QString::fromUtf8(FileFilter);
    request.StartFolder = QFileInfo(fileName_).absolutePath();
    request.MustExist = true;
    const std::optional<QString> choice = ChooseFile(this, request);
    // Without a choice the current file, its columns and its plan stay as they are.
    if (choice) {
        LoadFile(*choice);
    }
}

bool ShowCsvImportDialog(QWidget* owner, const TVault& vault, QString& fileName, TImportPlan& plan)
{
    // Emptied first, so both ways of returning false leave the caller an empty plan. fileName is
    // changed only on success.
    plan = TImportPlan();
    // The dialog keeps a reference to the vault, not a copy, and compares against it at each
    // rebuild, so the vault has to outlive the dialog.
    TCsvImportDialog dialog(owner, fileName, vault);
    if (dialog.exec() != mrOk || dialog.ToAdd() == 0) {
        return false;
    }
    fileName = dialog.FileName();
    plan = dialog.TakePlan();
    return true;
}
