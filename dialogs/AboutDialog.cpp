// The About box and the opener of the maker's web site.
#include "dialogs/ThemedDialogs.h"

#include "platform/UrlOpener.h"

#include <QUrl>

// The maker's site. The link button shows it without the scheme.
const char* const MakerWebAddress = "https://tolvenor.example";

namespace {

// Design measures (96 dpi), passed through Scale where used.
constexpr int LogoX = 182;
constexpr int LogoY = 28;
// The logo is centred by its numbers alone: LogoX 182 plus half of 76 is 220, the middle of the
// 440-wide dialog. A change of this size needs a new LogoX.
constexpr int LogoSize = 76;
// Equal margins: 24 + 392 + 24 = 440, the dialog width, so text centred in this box is also
// centred in the dialog.
constexpr int TextX = 24;
constexpr int TextWidth = 392;
constexpr int LinkTop = 288;
constexpr int LinkHeight = 34;

// "https://host/path" as "host/path".
QString WithoutScheme(const QUrl& address)
{
    QString text = address.toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash);
    if (text.startsWith(QStringLiteral("//"))) {
        text.remove(0, 2);
    }
    return text;
}

class TAboutDialog : public TThemedDialog {
public:
    TAboutDialog(QWidget* owner, const QString& productName, const QString& version, const QString& securityLine,
                 const QString& vaultPath)
        : TThemedDialog(owner, QStringLiteral("About ") + productName, 440, 440)
    {
        auto* logo = new TLogoView(this);
        logo->setObjectName(QStringLiteral("logo"));
        logo->setGeometry(Scale(LogoX), Scale(LogoY), Scale(LogoSize), Scale(LogoSize));

        AddCentredText(productName, 116, 34, 18, true, prText);
        AddCentredText(QStringLiteral("Version ") + version, 150, 20, 9, false, prTextMuted);
        TTextLabel* blurb =
            AddCentredText(QStringLiteral("A local, encrypted manager for passwords, keys and other secrets."), 182, 40,
                           10, false, prText);
        blurb->WordWrap = true;
        // The text starts at the top of its 40-unit box, so a single line stays close to the
        // version above it and a second line fills the space below.
        blurb->AlignV = avTop;
        AddCentredText(securityLine, 224, 20, 8, false, prTextFaint);
        AddCentredText(QStringLiteral("Created by Tolvenor"), 262, 24, 10, true, prText);
        AddCentredText(QStringLiteral("Vault: ") + vaultPath, 334, 20, 8, false, prTextFaint);

        const QUrl address(QString::fromLatin1(MakerWebAddress));
        auto* link = new TModernButton(this);
        link->setObjectName(QStringLiteral("link"));
        link->SetKind(bkGhost);
        link->SetGlyph(glExternal);
        link->SetCaption(WithoutScheme(address));
        // The order counts: the height is set first, FitWidth then settles the width, and only
        // then can the move below centre the button, since it works out the left edge from the
        // final width.
        link->resize(link->width(), Scale(LinkHeight));
        link->FitWidth();
        link->move((width() - link->width()) / 2, Scale(LinkTop));
        link->setToolTip(address.toString());
        // The address is captured by value because the local variable is gone once the constructor
        // returns, while clicks come later, during exec.
        link->OnClick = [address] { OpenUrl(address); };

        AddButtons(QStringLiteral("Close"), bkPrimary, nullptr, false);
        // Only x is replaced; y stays where AddButtons put the button, so this must follow that
        // call.
        PrimaryButton()->move((width() - PrimaryButton()->width()) / 2, PrimaryButton()->y());
        // "Close" starts with the focus, so that Enter closes the box rather than starting the
        // browser through the link, which comes first in the tab order.
        PrimaryButton()->setFocus();
    }

private:
    TTextLabel* AddCentredText(const QString& text, int y, int height, int fontSize, bool bold, int colorRole)
    {
        TTextLabel* label = AddText(text, TextX, y, TextWidth, height, fontSize, bold, colorRole, false);
        label->AlignH = ahCenter;
        return label;
    }
};

}  // namespace

void ShowAboutDialog(QWidget* owner, const QString& productName, const QString& version, const QString& securityLine,
                     const QString& vaultPath)
{
    TAboutDialog dialog(owner, productName, version, securityLine, vaultPath);
    dialog.exec();
}
