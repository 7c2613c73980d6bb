// Shared helpers of the theme tests: colour texts and
// a look at the ink of rendered layers and images.
#pragma once

#include "theme/Theme.h"

#include <QApplication>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The application object the fonts and widgets need, made before the first test and destroyed
// after the last one (its destruction also releases the font caches).
inline std::string RgbText(TColor colour)
{
    return std::to_string(RedOf(colour)) + "," + std::to_string(GreenOf(colour)) + "," + std::to_string(BlueOf(colour));
}

// The red, green, blue of a layer pixel in the same form as RgbText.
inline std::string PixelText(TPixel pixel)
{
    return std::to_string((pixel >> 16) & 0xFF) + "," + std::to_string((pixel >> 8) & 0xFF) + "," +
           std::to_string(pixel & 0xFF);
}

inline std::string ImagePixelText(const QImage& image, int x, int y)
{
    return PixelText(qUnpremultiply(image.pixel(x, y)));
}

// The bounding box, in image pixels, of every pixel that differs from the backdrop colour.
inline QRect InkBounds(const QImage& image, TColor backdrop)
{
    const QRgb plain = ToPixel(backdrop, 255);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qUnpremultiply(image.pixel(x, y)) != plain) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Restores the dark palette and the screen's dots per inch after each test.
class ThemeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        LoadPalette(true);
        SetScaleDpiForTesting(0);
    }
};
