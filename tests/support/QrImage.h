// QR pictures for the tests, written with libqrencode (a writer the product never uses).
#pragma once

#include <QImage>
#include <QString>

// The text as a QR code: black modules on white, each module `moduleSize` pixels, with the quiet
// zone of four modules around it that readers need. A null image when the text cannot be encoded.
QImage MakeQrImage(const QString& text, int moduleSize = 6);
