// Reading a QR code from a picture (a screenshot of a sign-in set-up page, a saved image) with the
// zbar library. Only the decoded text leaves this unit; the grey copy of the picture made for the
// decoder is zeroed before it is released.
#pragma once

#include <QString>

#include <optional>

class QImage;

// The text of the first QR code zbar finds in the image, or nothing when the image holds no
// readable QR code (or is null). Other kinds of barcode are not looked for.
std::optional<QString> DecodeQrText(const QImage& image);
