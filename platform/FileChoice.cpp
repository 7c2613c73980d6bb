/*
 * Fills a QFileDialog from the request, runs it modally and returns the first selected path.
 * Before that, ChooseFile records the request and checks for an armed answer, so a test can read
 * back what was asked even when no dialog was built. Both records are shared by the whole process
 * and outlive the call.
 */
#include "platform/FileChoice.h"

#include <QFileDialog>

namespace {

struct TNextAnswer {
    // Separate from Answer because an empty Answer is a real one, meaning cancelled.
    bool Armed = false;
    std::optional<QString> Answer;
};

TNextAnswer nextAnswer;
TFileRequest lastRequest;

}  // namespace

std::optional<QString> ChooseFile(QWidget* owner, const TFileRequest& request)
{
    lastRequest = request;
    if (nextAnswer.Armed) {
        nextAnswer.Armed = false;
        // Leaves Answer empty, so no old path lingers after its single use.
        return std::exchange(nextAnswer.Answer, std::nullopt);
    }

    QFileDialog dialog(owner, request.Title, request.StartFolder, request.Filter);
    if (request.Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.AskOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.DefaultSuffix.isEmpty()) {
        dialog.setDefaultSuffix(request.DefaultSuffix);
    }
    if (!request.ProposedName.isEmpty()) {
        dialog.selectFile(request.ProposedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

void SetNextFileChoiceForTesting(std::optional<QString> answer)
{
    nextAnswer.Armed = true;
    nextAnswer.Answer = std::move(answer);
}

const TFileRequest& LastFileRequestForTesting()
{
    return lastRequest;
}
