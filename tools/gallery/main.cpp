// keyhollow-gallery OUTPUT-FOLDER [PAGE...]
// Renders every registered page in both themes to PNG files in the output folder (created when
// missing). With page names, only those pages are rendered.
#include "Gallery.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace {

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
    // The gallery draws off-screen only; it needs no display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: keyhollow-gallery OUTPUT-FOLDER [PAGE...]\n");
        return 2;
    }
    QDir folder(args[1]);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "keyhollow-gallery: cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    const QStringList wanted = args.mid(2);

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
