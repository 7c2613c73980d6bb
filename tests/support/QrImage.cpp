/*
 * Encodes text with libqrencode and paints each dark module as a square on an all-white image that
 * includes the light border.
 */
#include "QrImage.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace {

constexpr int QuietModules = 4;

struct TQrDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QImage MakeQrImage(const QString& text, int moduleSize)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits, and the final 1 keeps the
    // text's letter case.
    std::unique_ptr<QRcode, TQrDeleter> code(QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (code == nullptr) {
        return {};
    }
    const int modules = code->width;
    // For 21 modules at 6 pixels this is (21 + 8) * 6 = 174.
    const int side = (modules + 2 * QuietModules) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Bit 0 of each byte: the module is dark.
            if ((code->data[y * modules + x] & 1) != 0) {
                painter.fillRect((x + QuietModules) * moduleSize, (y + QuietModules) * moduleSize, moduleSize,
                                 moduleSize, Qt::black);
            }
        }
    }
    return image;
}
