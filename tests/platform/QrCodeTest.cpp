// Reading QR codes: pictures written with libqrencode come back as the text they were made from,
// also inside a larger, scaled screenshot; pictures without a code give nothing.
#include "platform/QrCode.h"

#include "QrImage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

const QString RfcLink = QStringLiteral(
    "otpauth://totp/Example:alice%40example.org?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Example&digits=8");

// The code drawn somewhere on a page with other things on it, as a screenshot shows it.
QImage Screenshot(const QImage& code, double scale)
{
    QImage page(1280, 800, QImage::Format_ARGB32);
    page.fill(QColor(246, 247, 249));
    QPainter painter(&page);
    painter.fillRect(QRect(0, 0, 1280, 64), QColor(30, 41, 59));
    painter.setPen(Qt::black);
    painter.drawText(QRect(80, 120, 800, 40), QStringLiteral("Scan this code with your authenticator app"));
    painter.fillRect(QRect(760, 200, 300, 300), Qt::white);
    painter.drawImage(QRectF(780, 220, code.width() * scale, code.height() * scale), code);
    painter.end();
    return page;
}

}  // namespace

TEST(QrCodeTest, ACodeWrittenByAnotherLibraryReadsBackAsItsText)
{
    const QString texts[] = {
        RfcLink,
        QStringLiteral("otpauth://totp/Bank?secret=JBSWY3DPEHPK3PXP&algorithm=SHA512&period=60"),
        QStringLiteral("https://example.org/not-a-code-link"),
    };
    for (const QString& text : texts) {
        const QImage code = MakeQrImage(text);
        ASSERT_FALSE(code.isNull());
        EXPECT_EQ(DecodeQrText(code), std::optional<QString>(text));
    }
}

TEST(QrCodeTest, ACodeInsideAScaledScreenshotIsFound)
{
    const QImage code = MakeQrImage(RfcLink, 4);
    for (const double scale : {1.0, 1.5}) {
        EXPECT_EQ(DecodeQrText(Screenshot(code, scale)), std::optional<QString>(RfcLink)) << scale;
    }
    // Any pixel format the clipboard may hand over.
    const QImage grey = Screenshot(code, 1.0).convertToFormat(QImage::Format_Grayscale8);
    EXPECT_EQ(DecodeQrText(grey), std::optional<QString>(RfcLink));
}

TEST(QrCodeTest, PicturesWithoutACodeGiveNothing)
{
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(DecodeQrText(blank), std::nullopt);
    EXPECT_EQ(DecodeQrText(Screenshot(QImage(), 1.0)), std::nullopt);
    EXPECT_EQ(DecodeQrText(QImage()), std::nullopt);
    // Half a code is no code.
    const QImage code = MakeQrImage(RfcLink);
    EXPECT_EQ(DecodeQrText(code.copy(0, 0, code.width() / 2, code.height())), std::nullopt);
}
