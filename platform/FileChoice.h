// The platform's file-open and file-save dialogs, with a next-answer hook so tests never meet a
// modal dialog.
#pragma once

#include <QString>

#include <optional>

class QWidget;

// What a file dialog asks for. Filters use Qt's form ("Name (*.ext);;All files (*)").
struct TFileRequest {
    QString Title;
    QString Filter;
    QString DefaultSuffix;      // added to a typed name without extension; empty: none
    QString ProposedName;       // file name offered at first; empty: none
    QString StartFolder;        // empty: the dialog's own choice
    bool Save = false;          // a save dialog; otherwise an open dialog
    bool MustExist = false;     // open: the chosen file must exist
    bool AskOverwrite = false;  // save: ask before choosing an existing file
};

// Shows the dialog modally over owner and returns the chosen file, or nothing when cancelled.
// When a test has set a next answer, that answer is returned instead and the dialog is not shown.
std::optional<QString> ChooseFile(QWidget* owner, const TFileRequest& request);

// Test seam: the answer the next ChooseFile returns without showing a dialog (nothing: as if
// cancelled). Used once, then the real dialogs return.
void SetNextFileChoiceForTesting(std::optional<QString> answer);
// Test seam: the request of the last ChooseFile call.
const TFileRequest& LastFileRequestForTesting();
