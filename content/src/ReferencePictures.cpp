/*
 * Draws a small logo with Qt and, separately, wraps any bytes in a scrambled, checksummed
 * container eight bytes longer than its input.
 */
#include "ReferencePictures.h"

#include "Artwork.h"

#include <projectfile/FileCoding.h>

#include <QLinearGradient>
#include <QPainter>

#include <cstring>

namespace {
const char* const SANS = "Liberation Sans";
}  // namespace

std::vector<uint8_t> packCheckedData(const std::vector<uint8_t>& data, int32_t seed)
{
    std::vector<uint8_t> bytes = data;
    scrambleBuffer(bytes.data(), bytes.size(), seed);
    bytes.resize(bytes.size() + 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &seed, 4);
    // Taken after the seed is appended and before the CRC's own four bytes: 1000 bytes of data
    // give a CRC over 1004.
    const uint32_t crc = calcCrc32(bytes.data(), bytes.size());
    bytes.resize(bytes.size() + 4);
    std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
    return bytes;
}

G_Image drawUpgradeLogo()
{
    QImage logo(240, 48, QImage::Format_ARGB32);
    QLinearGradient band(0, 0, 240, 0);
    band.setColorAt(0, QColor(18, 30, 56));
    band.setColorAt(1, QColor(40, 90, 160));
    QPainter p(&logo);
    // A new QImage holds undefined pixels, so the band must cover all of it before the text.
    p.fillRect(logo.rect(), band);
    QFont f(SANS);
    f.setPixelSize(20);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(f);
    p.setPen(QColor(240, 240, 250));
    p.drawText(logo.rect().adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, "KORVANTA Upgrade");
    return toImage(logo);
}
