// keyhollow-gallery OUTPUT-FOLDER [PAGE...]
// Renders every registered page in both themes to PNG files in the output folder (created when
// missing). With page names, only those pages are rendered.
#include "Gallery.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const Usage = "Usage: keyhollow-gallery OUTPUT-FOLDER [PAGE...]\n"
                          "Renders the glyphs, controls and dialogs of Keyhollow in both themes to PNG files\n"
                          "in OUTPUT-FOLDER (created when missing). With PAGE names, only those pages.\n"
                          "\n"
                          "  -h, --help  show this help and exit\n";

// Answers --help, and refuses other options rather than taking them for a folder name. Returns the
// exit code when the gallery should not render.
int AnswerOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            return -1;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return EXIT_SUCCESS;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "keyhollow-gallery: unknown option '%s'\n%s", argv[i], Usage);
            return 2;
        }
    }
    return -1;
}

bool SavePage(const TGalleryPage& page, const QDir& folder, const TGalleryContext& context, const QString& suffix)
{
    LoadPalette(context.Dark);
    const QImage image = page.Render(context);
    const QString name = page.Name + (context.Dark ? QStringLiteral("-dark") : QStringLiteral("-light")) + suffix +
                         QStringLiteral(".png");
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "keyhollow-gallery: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int exitCode = AnswerOptions(argc, argv); exitCode >= 0) {
        return exitCode;
    }
    // The gallery draws off-screen only; it needs no display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QStringList operands = args.mid(1);
    operands.removeOne(QStringLiteral("--"));
    if (operands.isEmpty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    QDir folder(operands[0]);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "keyhollow-gallery: cannot create %s\n", qPrintable(operands[0]));
        return 1;
    }
    const QStringList wanted = operands.mid(1);

    bool ok = true;
    int rendered = 0;
    for (const TGalleryPage& page : GalleryPages()) {
        if (!wanted.isEmpty() && !wanted.contains(page.Name)) {
            continue;
        }
        ++rendered;
        ok = SavePage(page, folder, TGalleryContext{true, 1.0}, QString()) && ok;
        ok = SavePage(page, folder, TGalleryContext{false, 1.0}, QString()) && ok;
        if (page.HighDpi) {
            ok = SavePage(page, folder, TGalleryContext{true, 2.0}, QStringLiteral("@2x")) && ok;
        }
    }
    LoadPalette(true);
    if (rendered == 0) {
        std::fprintf(stderr, "keyhollow-gallery: no page matches\n");
        return 1;
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
