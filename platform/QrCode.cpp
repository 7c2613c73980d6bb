#include "platform/QrCode.h"

#include <QImage>

#include <zbar.h>

#include <cstring>
#include <memory>
#include <vector>

// The C++ form of zbar's header puts its C interface into this namespace.
using namespace zbar;

namespace {

struct TScannerDeleter {
    void operator()(zbar_image_scanner_t* scanner) const { zbar_image_scanner_destroy(scanner); }
};

struct TImageDeleter {
    void operator()(zbar_image_t* image) const { zbar_image_destroy(image); }
};

// The picture as 8-bit grey, one byte per pixel and no padding at the line ends (zbar's "Y800").
std::vector<unsigned char> GreyPixels(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const auto width = std::size_t(grey.width());
    const auto height = std::size_t(grey.height());
    std::vector<unsigned char> pixels(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + y * width, grey.constScanLine(int(y)), width);
    }
    return pixels;
}

}  // namespace

std::optional<QString> DecodeQrText(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> pixels = GreyPixels(image);

    std::unique_ptr<zbar_image_scanner_t, TScannerDeleter> scanner(zbar_image_scanner_create());
    // QR codes only: the other symbologies would only add chances of a false reading.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);

    std::unique_ptr<zbar_image_t, TImageDeleter> picture(zbar_image_create());
    zbar_image_set_format(picture.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(picture.get(), unsigned(image.width()), unsigned(image.height()));
    // The buffer stays ours (no clean-up handler): it is zeroed and released below.
    zbar_image_set_data(picture.get(), pixels.data(), pixels.size(), nullptr);

    std::optional<QString> text;
    if (zbar_scan_image(scanner.get(), picture.get()) > 0) {
        for (const zbar_symbol_t* symbol = zbar_image_first_symbol(picture.get()); symbol != nullptr;
             symbol = zbar_symbol_next(symbol)) {
            if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE) {
                text = QString::fromUtf8(zbar_symbol_get_data(symbol), qsizetype(zbar_symbol_get_data_length(symbol)));
                break;
            }
        }
    }
    // The decoder's copy of the results goes with the image; then the grey pixels are zeroed.
    picture.reset();
    std::memset(pixels.data(), 0, pixels.size());
    return text;
}
