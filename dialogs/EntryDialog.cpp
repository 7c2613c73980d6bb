// The entry dialog: the entry's fields on the left, its appearance on the right, the notes
// across the bottom.
#include "dialogs/EntryDlg.h"

#include "platform/FileChoice.h"
#include "platform/QrCode.h"
#include "store/OtpUri.h"
#include "store/TextRules.h"
#include "theme/SecretText.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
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
// The one-time code row below the category (and its chips), laid out like the password row.
constexpr int OtpCaptionGap = 14;  // from the end of the category block to the caption
constexpr int OtpInputWidth = 298;
constexpr int OtpButtonX = 338;
constexpr int OtpButtonWidth = 150;  // wide enough for "Read QR code…" beside its glyph
constexpr int OtpRowEnd = 70;        // from the caption to the end of the left column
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
        otp_->SetSecretText(entry.Otp);
        iconPicker_->SetIconId(FromUtf8(entry.Icon));
        colorPicker_->SetColorHex(FromUtf8(entry.Color));
        strength_->SetScore(PasswordScore(entry.Password));
        UpdatePreview();
    }

    // A field longer than its input holds was shown cut and read-only; the entry keeps it whole.
    void SaveInto(TVaultEntry& entry) const
    {
        const auto take = [](const TInputFrame& input, TSecretString& field, bool trim) {
            if (!input.HoldsCutText()) {
                field = trim ? TrimControl(input.SecretText()) : input.SecretText();
            }
        };
        take(*title_, entry.Title, true);
        take(*username_, entry.Username, true);
        take(*password_, entry.Password, false);
        take(*website_, entry.Url, true);
        take(*category_, entry.Category, true);
        take(*notes_, entry.Notes, false);
        entry.Icon = ToSecret(iconPicker_->IconId());
        entry.Color = ToSecret(colorPicker_->ColorHex());
        entry.Otp = otpLink_;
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
        otp_->Clear();
        WipeString(otpLink_);
    }

    // Reads an otpauth:// link from the QR code in the picture into the one-time code input, or
    // says in the error line why it cannot. The picture itself is not kept.
    void ReadQrCode(const QImage& picture)
    {
        std::optional<QString> text = DecodeQrText(picture);
        if (!text) {
            errorLine_->SetCaption(NoQrCodeMessage());
            return;
        }
        TSecretString decoded = ToSecret(*text);
        WipeQString(*text);
        if (!LooksLikeOtpLink(decoded)) {
            WipeString(decoded);
            errorLine_->SetCaption(QStringLiteral("The QR code holds no otpauth:// link."));
            return;
        }
        try {
            TSecretString link = NormaliseOtpInput(decoded, TrimControl(title_->SecretText()));
            WipeString(decoded);
            otp_->SetSecretText(link);
            WipeString(link);
            errorLine_->SetCaption(QString());
        } catch (const EOtpError& error) {
            WipeString(decoded);
            errorLine_->SetCaption(QString::fromUtf8(error.what()));
        }
    }

    // Reads the QR code of an image file the user picks.
    void ReadQrFromFile()
    {
        TFileRequest request;
        request.Title = QStringLiteral("Read QR code");
        request.Filter = QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp);;All files (*)");
        request.MustExist = true;
        const std::optional<QString> file = ChooseFile(this, request);
        if (!file) {
            return;
        }
        const QImage picture(*file);
        if (picture.isNull()) {
            errorLine_->SetCaption(QStringLiteral("The file could not be read as an image."));
            return;
        }
        ReadQrCode(picture);
    }

    // Reads the QR code of the image on the clipboard (a screenshot of the set-up page).
    void ReadQrFromClipboard()
    {
        const QImage picture = QGuiApplication::clipboard()->image();
        if (picture.isNull()) {
            errorLine_->SetCaption(QStringLiteral("The clipboard holds no image."));
            return;
        }
        ReadQrCode(picture);
    }

    static QString NoQrCodeMessage() { return QStringLiteral("No QR code was found in the image."); }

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
        title_->setAccessibleName(QStringLiteral("Title"));
        QObject::connect(title_->Edit(), &QLineEdit::textChanged, this, [this] {
            UpdatePreview();
            errorLine_->SetCaption(QString());
        });

        AddSection(QStringLiteral("USERNAME / EMAIL"), LeftX, 144, HalfWidth);
        AddSection(QStringLiteral("WEBSITE"), WebsiteX, 144, HalfWidth);
        username_ = AddInput("username", LeftX, 166, HalfWidth, glUser, QStringLiteral("name@example.com"));
        website_ = AddInput("website", WebsiteX, 166, HalfWidth, glGlobe, QStringLiteral("https://"));
        username_->setAccessibleName(QStringLiteral("Username or email"));
        website_->setAccessibleName(QStringLiteral("Website"));

        AddSection(QStringLiteral("PASSWORD / KEY"), LeftX, 218, LeftWidth);
        password_ = AddInput("password", LeftX, 240, 328, glKey, QStringLiteral("Password, PIN or API key"), true);
        password_->setAccessibleName(QStringLiteral("Password"));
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
        slider_->setAccessibleName(QStringLiteral("Password length"));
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
        category_->setAccessibleName(QStringLiteral("Category"));
        QObject::connect(category_->Edit(), &QLineEdit::textChanged, this, [this] { UpdatePreview(); });

        int end = LeftEndWithoutChips;
        if (!categories.empty()) {
            AddChips(categories);
            end = LeftEndWithChips;
        }
        return BuildOtpRow(end + OtpCaptionGap);
    }

    // The one-time code input, masked like the password, and "Read QR code…" beside it. Returns
    // where the left column ends.
    int BuildOtpRow(int y)
    {
        AddSection(QStringLiteral("ONE-TIME CODE"), LeftX, y, LeftWidth);
        otp_ = AddInput("otp", LeftX, y + 22, OtpInputWidth, glShield, QStringLiteral("otpauth:// link or secret key"),
                        true);
        otp_->setAccessibleName(QStringLiteral("One-time code"));
        QObject::connect(otp_->Edit(), &QLineEdit::textChanged, this, [this] { errorLine_->SetCaption(QString()); });

        auto* read = new TModernButton(this);
        read->setObjectName(QStringLiteral("readQr"));
        read->SetKind(bkSecondary);
        read->SetGlyph(glGrid);
        read->SetCaption(QString::fromUtf8("Read QR code\u2026"));
        read->setGeometry(Scale(OtpButtonX), Scale(y + 22), Scale(OtpButtonWidth), Scale(InputHeight));

        qrMenu_ = new QMenu(this);
        qrMenu_->setObjectName(QStringLiteral("qrMenu"));
        qrMenu_->addAction(QString::fromUtf8("From an image file\u2026"), this, [this] { ReadQrFromFile(); });
        qrMenu_->addAction(QStringLiteral("From the clipboard"), this, [this] { ReadQrFromClipboard(); });
        ThemeMenu(*qrMenu_);
        read->OnClick = [this, read] {
            ThemeMenu(*qrMenu_);
            qrMenu_->popup(read->mapToGlobal(QPoint(0, read->height())));
        };
        return y + OtpRowEnd;
    }

    // The menu in the palette's colours, like the main window's menus.
    static void ThemeMenu(QMenu& menu)
    {
        QPalette colours = menu.palette();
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

    // Whether a decoded text is an otpauth:// link (a QR code of a web address or of a bare
    // secret is not taken for a one-time code).
    static bool LooksLikeOtpLink(std::string_view text)
    {
        constexpr std::string_view Scheme = "otpauth://";
        const std::string_view trimmed = TrimControlAndSpace(text);
        return trimmed.size() >= Scheme.size() && SameAsciiNoCase(trimmed.substr(0, Scheme.size()), Scheme);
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
        notes_->setAccessibleName(QStringLiteral("Notes"));
        notes_->Memo()->setAccessibleName(QStringLiteral("Notes"));

        errorLine_ = AddText(QString(), LeftX, y + 104, 524, 30, 9, false, prDanger, false);
        // A message about the one-time code can take two lines; one line stays centred.
        errorLine_->WordWrap = true;
        errorLine_->AlignV = avCenter;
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
        // The code input takes an otpauth:// link or a bare Base32 secret, kept as a link.
        try {
            otpLink_ = NormaliseOtpInput(otp_->SecretText(), TrimControl(title_->SecretText()));
        } catch (const EOtpError& error) {
            errorLine_->SetCaption(QString::fromUtf8(error.what()));
            otp_->FocusEditor();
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
    TInputFrame* otp_ = nullptr;
    QMenu* qrMenu_ = nullptr;
    TSecretString otpLink_;  // the checked one-time code link, set by a successful save click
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
        // A changed password keeps the previous one in the history, dated by this save.
        TSecretString previous = entry.Password;
        dialog.SaveInto(entry);
        RecordPasswordChange(entry, previous, entry.Modified);
        WipeString(previous);
    }
    return saved;
}
