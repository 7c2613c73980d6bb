// Handing a web address to the desktop's default browser, with a seam so tests see the address
// instead of starting a browser.
#pragma once

#include <functional>

class QUrl;

// Opens the address with the system's default handler, or hands it to the test's recorder.
void OpenUrl(const QUrl& url);

// Test seam: every later OpenUrl goes to the recorder instead (an empty one restores the
// system's handler).
void SetUrlOpenerForTesting(std::function<void(const QUrl&)> opener);
