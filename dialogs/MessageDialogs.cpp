// The confirmation box and the message box.
#include "dialogs/ThemedDialogs.h"

#include <QFontMetrics>

#include <climits>
#include <cmath>

namespace {

constexpr int MessageWidth = 392;
constexpr int MessageHeight = 80;

// Design pixels by which the message box must grow so that a long message (a backup's path and
// its instructions) shows whole instead of being cut at the bottom of its label.
int ExtraMessageHeight(const QString& message)
{
    // The message is measured as its label will draw it, in the regular font of size 10. The
    // choice box's label is wider (472 instead of 392), so there the result may be larger than
    // needed, but the text still fits.
    QString lines = message;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics metrics(ThemeFont(10, false, false));
    const int needed =
        metrics.boundingRect(QRect(0, 0, Scale(MessageWidth), INT_MAX), Qt::TextWordWrap, lines).height();
    const int shortfall = needed - Scale(MessageHeight);
    if (shortfall <= 0) {
        return 0;
    }
    // Scaling 1000 instead of 1 keeps the rounding error of the factor small. At 150 % the factor
    // is 1.5, so a shortfall of 31 device pixels gives 20.67, rounded up to 21 design pixels;
    // rounding down could cut the last line.
    const double devicePerDesign = Scale(1000) / 1000.0;
    return static_cast<int>(std::ceil(shortfall / devicePerDesign));
}

}  // namespace

// Returns true only for the confirm button; any other way of closing the box counts as a refusal.
// The danger flag changes the look of that button, not the result.
bool ShowConfirmDialog(QWidget* owner, const QString& title, const QString& message, const QString& confirmCaption,
                       bool danger)
{
    TThemedDialog dialog(owner, title, 420, 190);
    dialog.AddText(title, 24, 22, 372, 30, 13, true, prText, false);
    dialog.AddText(message, 24, 58, 372, 56, 10, false, prTextMuted, true);
    dialog.AddButtons(confirmCaption, danger ? bkDanger : bkPrimary, nullptr, true);
    return dialog.exec() == mrOk;
}

// Returns the index of the chosen entry, or -1 when the box is dismissed or choices is empty; in
// the latter case it is never shown.
int ShowChoiceDialog(QWidget* owner, const QString& title, const QString& message,
                     const std::vector<TDialogChoice>& choices)
{
    constexpr int ChoiceWidth = 520;
    constexpr int FirstChoiceResult = 100;  // above mrOk and mrCancel
    const int extra = ExtraMessageHeight(message);
    TThemedDialog dialog(owner, title, ChoiceWidth, 236 + extra);
    dialog.AddText(title, 24, 22, ChoiceWidth - 48, 30, 13, true, prText, false);
    dialog.AddText(message, 24, 58, ChoiceWidth - 48, MessageHeight + extra, 10, false, prTextMuted, true);
    if (choices.empty()) {
        return -1;
    }
    dialog.AddButtons(choices[0].Caption, choices[0].Danger ? bkDanger : bkPrimary, nullptr, false);
    for (std::size_t i = 1; i < choices.size(); ++i) {
        // Each further choice closes the box with its own code: index 2 gives 102, which the last
        // line turns back into 2. The first choice ends with mrOk instead, and a cancel code lies
        // below 100 and becomes -1.
        dialog.AddButtonLeft(choices[i].Caption, choices[i].Danger ? bkDanger : bkSecondary,
                             FirstChoiceResult + static_cast<int>(i));
    }
    const int result = dialog.exec();
    if (result == mrOk) {
        return 0;
    }
    return result > FirstChoiceResult ? result - FirstChoiceResult : -1;
}

void ShowMessageDialog(QWidget* owner, const QString& title, const QString& message, bool isError)
{
    const int extra = ExtraMessageHeight(message);
    // Box and label grow by the same amount, so the 72 design pixels below the label stay free for
    // the button.
    TThemedDialog dialog(owner, title, 440, 210 + extra);
    dialog.AddText(title, 24, 22, MessageWidth, 30, 13, true, isError ? prDanger : prText, false);
    dialog.AddText(message, 24, 58, MessageWidth, MessageHeight + extra, 10, false, prTextMuted, true);
    dialog.AddButtons(QStringLiteral("OK"), bkPrimary, nullptr, false);
    dialog.exec();
}
