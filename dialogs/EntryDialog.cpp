// The entry dialog: the entry's fields on the left, its appearance on the right, the notes
// across the bottom.
#include "dialogs/EntryDlg.h"

#include "theme/SecretText.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <exception>

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int DialogWidth = 840;
constexpr int InitialHeight = 640;  // replaced once the layout knows its height
constexpr int LeftX = 28;
constexpr int LeftWidth = 460;
constexpr int LeftRight = LeftX + LeftWidth;  // 488: the chip row ends here
constexpr int HalfWidth = 222;                // username and website, side by side
constexpr int WebsiteX = 266;
constexpr int RightX = 516;
constexpr int RightWidth = 296;
constexpr int InputHeight = 40;
constexpr int SectionHeight = 20;

constexpr int ChipRowTop = 422;
constexpr int ChipHeight = 28;
constexpr int ChipPadding = 26;  // added to the caption's width
constexpr int ChipGap = 8;
constexpr int ChipFontSize = 9;
constexpr int LeftEndWithChips = 458;
constexpr int LeftEndWithoutChips = 422;
constexpr int RightEnd = 440;
constexpr int NotesGap = 14;  // between the columns and the notes caption

constexpr int MinSaveWidth = 110;
constexpr int ButtonMargin = 24;
constexpr int ButtonGap = 10;

constexpr int MinLength = 8;
constexpr int MaxLength = 64;
constexpr int DefaultLength = 20;

// The password source; tests replace it.
TPasswordGenerator& PasswordGenerator()
{
    static TPasswordGenerator generator;
    return generator;
}

TSecretString NewPassword(int length, bool withSymbols)
{
    if (PasswordGenerator()) {
        return PasswordGenerator()(length, withSymbols);
    }
    return GeneratePassword(length, withSymbols);
}

class TEntryDialog : public TThemedDialog {
public:
    TEntryDialog(QWidget* owner, const QString& caption, const std::vector<TSecretString>& categories)
        : TThemedDialog(owner, caption, DialogWidth, InitialHeight)
    {
        AddText(caption, 28, 24, 784, 32, 15, true, prText, false);
        const int leftEnd = BuildLeftColumn(categories);
        BuildRightColumn();
        BuildBottom(std::max(leftEnd, RightEnd) + NotesGap);
        title_->Edit()->setFocus();
    }

    void Load(const TVaultEntry& entry)
    {
        title_->SetSecretText(entry.Title);
        username_->SetSecretText(entry.Username);
        password_->SetSecretText(entry.Password);
        website_->SetSecretText(entry.Url);
        category_->SetSecretText(entry.Category);
        notes_->SetSecretText(entry.Notes);
        iconPicker_->SetIconId(FromUtf8(entry.Icon));
        colorPicker_->SetColorHex(FromUtf8(entry.Color));
        strength_->SetScore(PasswordScore(entry.Password));
        UpdatePreview();
    }

    void SaveInto(TVaultEntry& entry) const
    {
        entry.Title = TrimControl(title_->SecretText());
        entry.Username = TrimControl(username_->SecretText());
        entry.Password = password_->SecretText();
        entry.Url = TrimControl(website_->SecretText());
        entry.Category = TrimControl(category_->SecretText());
        entry.Notes = notes_->SecretText();
        entry.Icon = ToSecret(iconPicker_->IconId());
        entry.Color = ToSecret(colorPicker_->ColorHex());
        entry.Modified = LocalDayCount(QDateTime::currentDateTime());
    }

    // Fills the password input with a new password and shows it in clear.
    void Generate()
    {
        TSecretString password = NewPassword(slider_->Position(), symbols_->Checked());
        password_->SetSecretText(password);
        password_->SetRevealed(true);
        WipeString(password);
    }

    // Empties the inputs that hold secrets, so that they do not linger in the edit boxes.
    void ClearSecrets()
    {
        password_->Clear();
        username_->Clear();
        notes_->Clear();
    }

private:
    void AddSection(const QString& caption, int x, int y, int width)
    {
        AddText(caption, x + 2, y, width, SectionHeight, 8, true, prTextMuted, false);
    }

    // Controls are placed by their scaled edges (ScaleRect), so that controls sharing a design
    // edge line up at every dots per inch.
    TInputFrame* AddInput(const char* name, int x, int y, int width, int glyph, const QString& placeholder,
                          bool reveal = false)
    {
        auto* input = new TInputFrame(this, glyph, reveal, false);
        input->setObjectName(QLatin1String(name));
        input->setGeometry(ScaleRect(x, y, width, InputHeight));
        input->Edit()->setPlaceholderText(placeholder);
        return input;
    }

    // Returns where the left column ends.
    int BuildLeftColumn(const std::vector<TSecretString>& categories)
    {
        AddSection(QStringLiteral("TITLE"), LeftX, 70, LeftWidth);
        title_ = AddInput("title", LeftX, 92, LeftWidth, glTag, QStringLiteral("e.g. Bank, GitHub, Server SSH key"));
        QObject::connect(title_->Edit(), &QLineEdit::textChanged, this, [this] {
            UpdatePreview();
            errorLine_->SetCaption(QString());
        });

        AddSection(QStringLiteral("USERNAME / EMAIL"), LeftX, 144, HalfWidth);
        AddSection(QStringLiteral("WEBSITE"), WebsiteX, 144, HalfWidth);
        username_ = AddInput("username", LeftX, 166, HalfWidth, glUser, QStringLiteral("name@example.com"));
        website_ = AddInput("website", WebsiteX, 166, HalfWidth, glGlobe, QStringLiteral("https://"));

        AddSection(QStringLiteral("PASSWORD / KEY"), LeftX, 218, LeftWidth);
        password_ = AddInput("password", LeftX, 240, 328, glKey, QStringLiteral("Password, PIN or API key"), true);
        QObject::connect(password_->Edit(), &QLineEdit::textChanged, this, [this] {
            const TSecretString password = password_->SecretText();
            strength_->SetScore(PasswordScore(password));
        });
        auto* generate = new TModernButton(this);
        generate->setObjectName(QStringLiteral("generate"));
        generate->SetKind(bkSecondary);
        generate->SetGlyph(glRefresh);
        generate->SetCaption(QStringLiteral("Generate"));
        generate->setGeometry(ScaleRect(368, 240, 120, InputHeight));
        generate->OnClick = [this] { GenerateWithConfirmation(); };

        strength_ = new TStrengthBar(this);
        strength_->setObjectName(QStringLiteral("strength"));
        strength_->setGeometry(ScaleRect(30, 286, 458, 20));

        lengthLabel_ =
            AddText(QStringLiteral("Length %1").arg(DefaultLength), 30, 312, 90, 26, 9, false, prTextMuted, false);
        lengthLabel_->setObjectName(QStringLiteral("lengthLabel"));
        slider_ = new TSlider(this);
        slider_->setObjectName(QStringLiteral("length"));
        slider_->setGeometry(ScaleRect(120, 312, 223, 26));
        slider_->Min = MinLength;
        slider_->Max = MaxLength;
        slider_->SetPosition(DefaultLength);
        slider_->OnChange = [this] { lengthLabel_->SetCaption(QStringLiteral("Length %1").arg(slider_->Position())); };
        symbols_ = new TToggleSwitch(this);
        symbols_->setObjectName(QStringLiteral("symbols"));
        symbols_->setGeometry(ScaleRect(358, 312, 130, 26));
        symbols_->SetCaption(QStringLiteral("Symbols"));
        symbols_->SetChecked(true);

        AddSection(QStringLiteral("CATEGORY"), LeftX, 352, LeftWidth);
        category_ = AddInput("category", LeftX, 374, LeftWidth, glFolder, QStringLiteral("e.g. Email, Banking, Work"));
        QObject::connect(category_->Edit(), &QLineEdit::textChanged, this, [this] { UpdatePreview(); });

        if (categories.empty()) {
            return LeftEndWithoutChips;
        }
        AddChips(categories);
        return LeftEndWithChips;
    }

    // One chip per category name, in list order, as long as they fit into the column.
    void AddChips(const std::vector<TSecretString>& categories)
    {
        int x = LeftX;
        const int dpi = std::max(ScreenDpi(), 1);
        for (const TSecretString& category : categories) {
            const QString name = FromUtf8(category);
            const int w = TextWidthOf(name, ChipFontSize, false, false) * 96 / dpi + ChipPadding;
            if (x + w > LeftRight) {
                break;
            }
            auto* chip = new TModernButton(this);
            chip->setObjectName(QStringLiteral("chip"));
            chip->SetKind(bkChip);
            chip->SetCaption(name);
            chip->FontSize = ChipFontSize;
            chip->setFocusPolicy(Qt::NoFocus);
            chip->setGeometry(Scale(x), Scale(ChipRowTop), Scale(w), Scale(ChipHeight));
            chip->OnClick = [this, chip] { category_->SetText(chip->Caption()); };
            x += w + ChipGap;
        }
    }

    void BuildRightColumn()
    {
        AddSection(QStringLiteral("APPEARANCE"), RightX, 70, RightWidth);
        preview_ = new TEntryHeader(this);
        preview_->setObjectName(QStringLiteral("preview"));
        preview_->setGeometry(ScaleRect(RightX, 92, RightWidth, 72));

        AddSection(QStringLiteral("ICON"), RightX, 176, RightWidth);
        iconPicker_ = new TIconPicker(this);
        iconPicker_->setObjectName(QStringLiteral("icon"));
        iconPicker_->PlaceGrid(Scale(RightX), Scale(198), Scale(RightX + RightWidth) - Scale(RightX));
        iconPicker_->OnChange = [this] { UpdatePreview(); };

        AddSection(QStringLiteral("COLOR"), RightX, 342, RightWidth);
        colorPicker_ = new TSwatchPicker(this);
        colorPicker_->setObjectName(QStringLiteral("color"));
        colorPicker_->PlaceGrid(Scale(RightX), Scale(364), Scale(RightX + RightWidth) - Scale(RightX));
        colorPicker_->OnChange = [this] { UpdatePreview(); };
    }

    void BuildBottom(int y)
    {
        AddSection(QStringLiteral("NOTES"), LeftX, y, 784);
        notes_ = new TInputFrame(this, glNote, false, true);
        notes_->setObjectName(QStringLiteral("notes"));
        notes_->setGeometry(ScaleRect(LeftX, y + 22, 784, 76));

        errorLine_ = AddText(QString(), LeftX, y + 104, 524, 30, 9, false, prDanger, false);
        errorLine_->setObjectName(QStringLiteral("error"));

        SetClientHeight(y + 174);
        AddButtons(
            QStringLiteral("Save"), bkPrimary, [this] { SaveClicked(); }, true);
        TModernButton* save = PrimaryButton();
        save->SetGlyph(glCheck);
        save->FitWidth();
        save->resize(std::max(save->width(), Scale(MinSaveWidth)), save->height());
        save->move(width() - Scale(ButtonMargin) - save->width(), save->y());
        CancelButton()->move(save->x() - Scale(ButtonGap) - CancelButton()->width(), CancelButton()->y());
    }

    void UpdatePreview()
    {
        if (preview_ == nullptr || iconPicker_ == nullptr || colorPicker_ == nullptr) {
            return;
        }
        QString subtitle = iconPicker_->Selected() == 0 ? QStringLiteral("Letter") : QStringLiteral("Icon");
        subtitle +=
            colorPicker_->Selected() == 0 ? QStringLiteral(" · automatic color") : QStringLiteral(" · custom color");
        preview_->SetEntry(TrimControl(title_->Text()), TrimControl(category_->Text()), subtitle,
                           IconFromId(iconPicker_->IconId()), colorPicker_->SelectedColor());
    }

    void GenerateWithConfirmation()
    {
        if (!password_->Text().isEmpty() &&
            !ShowConfirmDialog(this, QStringLiteral("Replace password?"),
                               QStringLiteral("The current password will be replaced by a newly generated one."),
                               QStringLiteral("Replace"), false)) {
            return;
        }
        // An exception must not unwind through Qt's event handling, so a failing random source
        // is reported in the error line; the password input keeps what it held.
        try {
            Generate();
        } catch (const std::exception& error) {
            errorLine_->SetCaption(QString::fromUtf8(error.what()));
        }
    }

    void SaveClicked()
    {
        if (TrimControl(title_->Text()).isEmpty()) {
            errorLine_->SetCaption(QStringLiteral("Please enter a title."));
            title_->FocusEditor();
            return;
        }
        Accept();
    }

    TInputFrame* title_ = nullptr;
    TInputFrame* username_ = nullptr;
    TInputFrame* password_ = nullptr;
    TInputFrame* website_ = nullptr;
    TInputFrame* category_ = nullptr;
    TInputFrame* notes_ = nullptr;
    TSlider* slider_ = nullptr;
    TTextLabel* lengthLabel_ = nullptr;
    TToggleSwitch* symbols_ = nullptr;
    TStrengthBar* strength_ = nullptr;
    TTextLabel* errorLine_ = nullptr;
    TEntryHeader* preview_ = nullptr;
    TIconPicker* iconPicker_ = nullptr;
    TSwatchPicker* colorPicker_ = nullptr;
};

}  // namespace

void SetPasswordGeneratorForTesting(TPasswordGenerator generator)
{
    PasswordGenerator() = std::move(generator);
}

double LocalDayCount(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    constexpr double MillisecondsPerDay = 86400000.0;
    return double(QDate(1899, 12, 30).daysTo(local.date())) +
           double(local.time().msecsSinceStartOfDay()) / MillisecondsPerDay;
}

bool ShowEntryDialog(QWidget* owner, TVaultEntry& entry, const std::vector<TSecretString>& categories, bool isNew)
{
    const QString caption = isNew ? QStringLiteral("New entry") : QStringLiteral("Edit entry");
    TEntryDialog dialog(owner, caption, categories);
    // The secret inputs are emptied on every way out, an exception included.
    struct TClearSecrets {
        TEntryDialog& Dialog;
        ~TClearSecrets() { Dialog.ClearSecrets(); }
    } clearSecrets{dialog};

    dialog.Load(entry);
    if (isNew) {
        dialog.Generate();
    }
    const bool saved = dialog.exec() == mrOk;
    if (saved) {
        dialog.SaveInto(entry);
    }
    return saved;
}
