/*
 * Routes each address to a replaceable function or to QDesktopServices, deciding at call time by
 * whether the function-local static holds a target.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const QUrl&)>& TestOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

}  // namespace

void OpenUrl(const QUrl& url)
{
    if (TestOpener()) {
        TestOpener()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void SetUrlOpenerForTesting(std::function<void(const QUrl&)> opener)
{
    TestOpener() = std::move(opener);
}
