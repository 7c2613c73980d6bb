// The themed dialogs as the user sees them: each is opened through its own function, brought into
// a state by the same input a user would give, rendered while it is shown modally, and closed.
#include "Gallery.h"
#include "KeyhollowVersion.h"

#include "dialogs/EntryDlg.h"
#include "dialogs/ThemedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

constexpr int Margin = 16;
constexpr int Gap = 24;
constexpr int NoteHeight = 26;
constexpr int SheetTop = 72;

void Settle()
{
    // Lets the changes made by prepare, and the repaints they cause, finish before the dialog is
    // painted.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// Waits (briefly) for the dialog that `show` opens, lets `prepare` bring it into a state, renders
// it onto the sheet at x, y with a thin outline for its edge and a note above it, then closes it.
void Capture(QImage& sheet, int x, int y, const QString& note, const std::function<void(TThemedDialog&)>& prepare,
             const std::function<void()>& show)
{
    // show() blocks until its dialog is closed, so the capture is queued first and runs inside the
    // dialog's own event loop. The lambda refers to Capture's parameters, so show must run that
    // loop before it returns; otherwise the lambda would run after they are gone.
    QTimer::singleShot(0, [&] {
        QElapsedTimer timer;
        timer.start();
        // Becomes null by itself if the dialog is deleted while events are processed.
        QPointer<TThemedDialog> dialog;
        while (timer.elapsed() < 3000) {
            dialog = qobject_cast<TThemedDialog*>(QApplication::activeModalWidget());
            // Being visible is not enough: the focus ring that prepare may ask for needs an active
            // window. If three seconds pass first, the dialog found last is used as it is.
            if (dialog != nullptr && dialog->isVisible() && dialog->isActiveWindow()) {
                break;
            }
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // No themed dialog is modal here, so there is nothing to paint or close, and its place on
        // the sheet stays empty.
        if (dialog == nullptr) {
            return;
        }
        prepare(*dialog);
        Settle();
        SheetText(sheet, QRect(x, y - NoteHeight, dialog->width(), 20), note, 9, false, Palette.TextMuted);
        PasteWidget(sheet, *dialog, x, y);
        // Opened only after the two helpers have drawn, as a QImage takes one painter at a time.
        QPainter painter(&sheet);
        painter.setPen(ToQColor(Palette.Border));
        painter.drawRect(QRectF(x - 0.5, y - 0.5, dialog->width() + 1.0, dialog->height() + 1.0));
        painter.end();
        // Must come last: it ends the modal loop, after which show() returns and the dialog may be
        // gone. Rejecting also means that whatever was typed is not accepted.
        dialog->reject();
    });
    show();
}

// Searches all levels below the dialog by object name and type, and gives nullptr if either does
// not match.
template <class T>
T* Named(const QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QLatin1String(name));
}

// Types into the editor of the named input frame, as the keyboard would.
void TypeInto(TThemedDialog& dialog, const char* name, const QString& text)
{
    // With an unknown name nothing is typed and the dialog is painted as it was. After renaming a
    // field, look at the page: no error is raised.
    if (auto* input = Named<TInputFrame>(dialog, name)) {
        input->FocusEditor();
        input->SetText(text);
    }
}

// Capture calls prepare without a check, and calling an empty std::function throws, so a dialog
// that needs no preparation gets this.
void Nothing(TThemedDialog& /*dialog*/) {}

QImage RenderSmallDialogs(const TGalleryContext& context)
{
    // Each row adds the room for the dialogs above, a gap and the note's line: rowTwo is 72 + 210
    // + 24 + 26 = 332 and rowThree 332 + 440 + 24 + 26 = 822. A dialog taller than its row would
    // run into the next note.
    const int rowTwo = SheetTop + 210 + Gap + NoteHeight;
    const int rowThree = rowTwo + 440 + Gap + NoteHeight;
    QImage sheet = NewSheet(context, 2 * Margin + 3 * 440 + 2 * Gap, rowThree + 240 + Margin);
    DrawSheetTitle(sheet, QStringLiteral("Dialogs"), context);

    int x = Margin;
    Capture(sheet, x, SheetTop, QStringLiteral("Confirmation"), Nothing, [] {
        ShowConfirmDialog(nullptr, QStringLiteral("Replace password?"),
                          QStringLiteral("The current password will be replaced by a newly generated one."),
                          QStringLiteral("Replace"), false);
    });
    // The first row steps by 420 + 24, which puts its dialogs at 16, 460 and 904. The second row
    // steps by 440 + 24, to 16, 480 and 944, and 944 + 440 + 16 gives the sheet's width of 1400.
    x += 420 + Gap;
    // The focus is moved in prepare, once the dialog is active, with the reason that the Tab key
    // would give.
    Capture(
        sheet, x, SheetTop, QStringLiteral("Confirmation, danger, Cancel focused"),
        [](TThemedDialog& dialog) { dialog.CancelButton()->setFocus(Qt::TabFocusReason); },
        [] {
            ShowConfirmDialog(nullptr, QStringLiteral("Delete entry?"),
                              QStringLiteral("\"GitHub\" will be removed from the vault. This cannot be undone."),
                              QStringLiteral("Delete"), true);
        });
    x += 420 + Gap;
    Capture(sheet, x, SheetTop, QStringLiteral("Message, error"), Nothing, [] {
        ShowMessageDialog(nullptr, QStringLiteral("Saving failed"),
                          QStringLiteral("Could not open the file /home/alex/vault.khw.tmp: No space left on device"),
                          true);
    });

    x = Margin;
    Capture(
        sheet, x, rowTwo, QStringLiteral("Input, after Save with a blank value"),
        [](TThemedDialog& dialog) {
            // Three spaces, not an empty string, so the check has to treat white space as blank.
            // Save must leave the dialog open here, because Capture paints it after prepare
            // returns.
            TypeInto(dialog, "input", QStringLiteral("   "));
            dialog.PrimaryButton()->Click();
        },
        [] {
            // A local is enough for the reference: the call returns only once Capture has rejected
            // the dialog.
            QString value = QStringLiteral("Work");
            ShowInputDialog(nullptr, QStringLiteral("Rename category"),
                            QStringLiteral("Every entry in \"Work\" moves to the new name."),
                            QStringLiteral("Category name"), glFolder, value);
        });
    x += 440 + Gap;
    Capture(
        sheet, x, rowTwo, QStringLiteral("Change master password, confirmation differs"),
        [](TThemedDialog& dialog) {
            TypeInto(dialog, "current", QStringLiteral("old master password"));
            // The new password and its confirmation differ only in the case of the first letter,
            // so the message appears only if the comparison is case-sensitive.
            TypeInto(dialog, "new", QStringLiteral("Tr0ub4dor&3-horse"));
            TypeInto(dialog, "confirm", QStringLiteral("tr0ub4dor&3-horse"));
            dialog.PrimaryButton()->Click();
        },
        [] {
            TSecretString current;
            TSecretString next;
            ShowChangePasswordDialog(nullptr, current, next);
        });
    x += 440 + Gap;
    Capture(sheet, x, rowTwo, QStringLiteral("About"), Nothing, [] {
        // A fixed count and path rather than the user's own keep the picture the same on every
        // machine; only the version follows the program.
        ShowAboutDialog(nullptr, QStringLiteral("Keyhollow"), QString::fromLatin1(KeyhollowVersion),
                        QStringLiteral("AES-256 encryption · PBKDF2-SHA256, %1 iterations").arg(600000),
                        QStringLiteral("/home/alex/.local/share/Keyhollow/vault.khw"));
    });

    Capture(sheet, Margin, rowThree, QStringLiteral("Choice: leaving with changes not saved"), Nothing, [] {
        // The line breaks in the text are part of the test: a reason on its own line, a blank
        // line, then the advice. The sheet leaves 240 for the height of this dialog.
        ShowChoiceDialog(nullptr, QStringLiteral("Changes not saved"),
                         QStringLiteral("Your latest changes could not be saved to the vault file:\n"
                                        "Could not open the file /home/alex/vault.khw.tmp: No space left on device"
                                        "\n\nTry again, save a copy of the vault somewhere else, or discard the "
                                        "changes."),
                         {{QStringLiteral("Try again")},
                          {QString::fromUtf8("Save a copy\u2026")},
                          {QStringLiteral("Discard changes"), true}});
    });
    return sheet;
}

QImage RenderEntryDialogs(const TGalleryContext& context)
{
    // Sized for the dialogs at the screen's dots per inch.
    QImage sheet = NewSheet(context, 2 * Margin + 3 * Scale(840) + 2 * Gap, SheetTop + Scale(730) + Margin);
    // Columns are Scale(840) wide here, where the small dialogs use plain numbers. If Scale
    // changes nothing, the dialogs start at 16, 880 and 1744, and the sheet is 1744 + 840 + 16 =
    // 2600 wide.
    DrawSheetTitle(sheet, QStringLiteral("Entry dialog"), context);

    Capture(
        sheet, Margin, SheetTop, QStringLiteral("New entry with categories, title typed"),
        [](TThemedDialog& dialog) { TypeInto(dialog, "title", QStringLiteral("GitHub")); },
        [] {
            TVaultEntry entry;
            std::vector<TSecretString> categories;
            // Seven names, to show the dialog with categories; the other two captures pass an
            // empty list.
            for (const char* name : {"Banking", "Email", "Personal", "Servers", "Shopping", "Travel", "Work"}) {
                categories.emplace_back(name);
            }
            ShowEntryDialog(nullptr, entry, categories, true);
        });
    Capture(
        sheet, Margin + Scale(840) + Gap, SheetTop,
        QStringLiteral("Edit entry without categories, after Save with no title"),
        [](TThemedDialog& dialog) {
            // Empties the title the entry came with, so that Save runs into the missing title and
            // the dialog stays open with its message.
            TypeInto(dialog, "title", QString());
            dialog.PrimaryButton()->Click();
        },
        [] {
            TVaultEntry entry;
            entry.Title = "Build server";
            entry.Username = "deploy";
            entry.Password = "correct horse battery staple";
            entry.Url = "ci.example.org";
            entry.Category = "Servers";
            entry.Notes = "SSH on port 2222.\nRotate the key every quarter.";
            entry.Icon = "server";
            entry.Color = "#0EA5E9";
            ShowEntryDialog(nullptr, entry, {}, false);
        });
    Capture(
        sheet, Margin + 2 * (Scale(840) + Gap), SheetTop,
        QStringLiteral("Keyboard focus on the icon picker (first cell) and the colour picker's last row"),
        [](TThemedDialog& dialog) {
            // The pickers are looked up by object name and type. If one is not found, its step is
            // skipped and the dialog is still painted.
            if (auto* colours = dialog.findChild<TSwatchPicker*>(QStringLiteral("color"))) {
                // Cells count from 0, so the last is CellCount() - 1, which lies in the last row
                // whatever the number of colours.
                colours->SetSelected(colours->CellCount() - 1);
            }
            if (auto* icons = dialog.findChild<TIconPicker*>(QStringLiteral("icon"))) {
                // Done last so that the icon picker still holds the focus when the dialog is
                // painted.
                icons->setFocus(Qt::TabFocusReason);
            }
        },
        [] {
            TVaultEntry entry;
            entry.Title = "Online banking";
            entry.Username = "alex.doe";
            entry.Password = "correct horse battery staple";
            entry.Category = "Banking";
            ShowEntryDialog(nullptr, entry, {}, false);
        });
    return sheet;
}

}  // namespace

KEYHOLLOW_GALLERY_PAGE("dialogs", RenderSmallDialogs);
KEYHOLLOW_GALLERY_PAGE("entry-dialog", RenderEntryDialogs);
