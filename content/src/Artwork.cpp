/*
 * Paints the program's pictures with QPainter: splash screen, CPU logo, title screens, about
 * picture, title font and small user-interface icons. The larger pictures are layered from shared
 * helpers, with a backdrop first, then the crystal and the lettering, and later layers cover
 * earlier ones. Finished canvases pass through toImage to become a G_Image, while the icons stay
 * QImages. The title font is returned as a colour image and a separate coverage plane, and its bar
 * glyph is sized to fit the loading track painted on the test title.
 */
#include "Artwork.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstring>
#include <functional>

// Converts to plain, not premultiplied, ARGB32 first, whatever format the source has, and then
// copies one row at a time. The copy relies on each G_Image row being contiguous, with four bytes
// per pixel.
G_Image toImage(const QImage& source)
{
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    G_Image image(static_cast<unsigned>(argb.width()), static_cast<unsigned>(argb.height()));
    // ARGB32 words in little-endian memory are the bytes blue, green, red, alpha: G_Color's order.
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(&image.pixel(0, static_cast<unsigned>(y)), argb.constScanLine(y), size_t(argb.width()) * 4);
    return image;
}

namespace {

// Used for the splash screen's band and for the ground of the CPU logo, so a logo laid on the band
// blends into it. Change it in one place only.
const QColor LOGO_BAND(18, 30, 56);
const char* const SANS = "Liberation Sans";

// Sizes are in pixels rather than points, so the fixed text positions below do not depend on the
// screen's resolution. Hinting is off, which keeps glyph outlines from being snapped to the pixel
// grid.
QFont font(int pixelSize, int weight = QFont::Normal, bool italic = false)
{
    QFont f(SANS);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The product's crystal mark: a faceted hexagonal prism seen at an angle.
void drawCrystal(QPainter& p, QPointF centre, qreal size, int alpha)
{
    // The size is half the height. For centre (330, 150) and size 70 the top is at y = 80, the
    // bottom at y = 220, and the sides lie 29.4 pixels to the left and right.
    const QPointF top = centre + QPointF(0, -size);
    const QPointF bottom = centre + QPointF(0, size);
    const QPointF left = centre + QPointF(-size * 0.42, -size * 0.35);
    const QPointF right = centre + QPointF(size * 0.42, -size * 0.35);
    const QPointF lowerLeft = centre + QPointF(-size * 0.42, size * 0.45);
    const QPointF lowerRight = centre + QPointF(size * 0.42, size * 0.45);
    // The point where all four faces meet sits slightly right of the centre, so the left faces
    // come out wider than the right ones and the prism seems turned.
    const QPointF middle = centre + QPointF(size * 0.05, -size * 0.2);

    const struct {
        QPolygonF face;
        QColor colour;
    } faces[] = {
        {QPolygonF({top, left, middle}), QColor(190, 230, 255, alpha)},
        {QPolygonF({top, middle, right}), QColor(120, 190, 245, alpha)},
        {QPolygonF({left, lowerLeft, bottom, middle}), QColor(70, 140, 220, alpha)},
        {QPolygonF({middle, bottom, lowerRight, right}), QColor(35, 90, 180, alpha)},
    };
    p.setPen(QPen(QColor(220, 245, 255, alpha), 1.2));
    for (const auto& f : faces) {
        // The gradient spans the bounding box of its own face, so each face runs from a lighter
        // top left to its plain colour at the bottom right at any size.
        QLinearGradient g(f.face.boundingRect().topLeft(), f.face.boundingRect().bottomRight());
        g.setColorAt(0, f.colour.lighter(125));
        g.setColorAt(1, f.colour);
        p.setBrush(g);
        p.drawPolygon(f.face);
    }
}

// Night-blue backdrop with a glow, a perspective floor grid and light streaks.
void drawBackdrop(QPainter& p, int width, int height, QPointF glowCentre)
{
    // This fill is opaque and covers the whole area, so what was on the canvas before does not
    // show through. It has to stay the first layer.
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(6, 12, 30));
    sky.setColorAt(0.55, QColor(14, 38, 72));
    sky.setColorAt(1.0, QColor(4, 10, 22));
    p.fillRect(0, 0, width, height, sky);

    // Beyond its radius a gradient repeats its last stop, which is fully transparent here, so
    // filling the whole rectangle changes only the area around the glow.
    QRadialGradient glow(glowCentre, width * 0.55);
    glow.setColorAt(0.0, QColor(90, 170, 255, 150));
    glow.setColorAt(0.35, QColor(40, 100, 200, 60));
    glow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(0, 0, width, height, glow);

    // Floor grid converging on a horizon at 62 % of the height.
    const qreal horizon = height * 0.62;
    // The lines aim at a point a quarter of the height above the horizon, not on it, so they are
    // still apart where they start. At 640 x 480 the horizon is at y = 297.6 and this point at y =
    // 177.6.
    const QPointF vanish(width * 0.5, horizon - height * 0.25);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = -12; i <= 12; ++i) {
        const QPointF foot(width * 0.5 + i * width * 0.11, height);
        // Finds where the line from the vanishing point to its foot crosses the horizon. At 640 x
        // 480 the factor is 120 / 302.4, about 0.4, so feet 70.4 pixels apart at the bottom edge
        // start about 28 pixels apart. The outer feet lie beyond the canvas and are cut off by it.
        const QPointF start = vanish + (foot - vanish) * ((horizon - vanish.y()) / (foot.y() - vanish.y()));
        QLinearGradient fade(start, foot);
        fade.setColorAt(0, QColor(80, 160, 255, 0));
        fade.setColorAt(1, QColor(80, 160, 255, 90));
        p.setPen(QPen(QBrush(fade), 1.0));
        p.drawLine(start, foot);
    }
    for (int k = 1; k <= 9; ++k) {
        // Squaring k crowds the rows near the horizon and spreads them towards the viewer. With a
        // height of 480, k = 1 lies about 2 pixels below the horizon, k = 2 about 9, and k = 9
        // exactly at the bottom. Opacity rises with t from 20 to 90.
        const qreal t = (k * k) / 81.0;
        const qreal y = horizon + (height - horizon) * t;
        p.setPen(QPen(QColor(80, 160, 255, static_cast<int>(20 + 70 * t)), 1.0));
        p.drawLine(QPointF(0, y), QPointF(width, y));
    }

    // Diagonal light streaks.
    for (int i = 0; i < 5; ++i) {
        QLinearGradient streak(0, 0, width, height * 0.3);
        streak.setColorAt(0, QColor(120, 200, 255, 0));
        // Each further streak is fainter and thinner: opacity falls from 26 to 10 and pen width
        // from 14 to 4. More than seven streaks would take the opacity below zero, and more than
        // six the pen width.
        streak.setColorAt(0.5, QColor(150, 220, 255, 26 - i * 4));
        streak.setColorAt(1, QColor(120, 200, 255, 0));
        p.setPen(QPen(QBrush(streak), 14.0 - i * 2.5));
        const qreal offset = i * height * 0.07;
        // The ends lie 20 pixels outside the canvas, so the blunt ends of the wide pen stay out of
        // sight.
        p.drawLine(QPointF(-20, height * 0.35 + offset), QPointF(width + 20, -height * 0.05 + offset));
    }
}

void drawWordmark(QPainter& p, QPointF at, int size)
{
    // The given point is the left end of the baseline, not the top left corner of the text.
    p.setPen(QColor(235, 245, 255));
    p.setFont(font(size, QFont::Black));
    p.drawText(at, "QUARZEL");
    // Measured with the very font the first word was drawn in, so the second part follows it with
    // a gap of a fifth of the size. If the two fonts differed, the words would overlap or drift
    // apart.
    const QFontMetricsF metrics(font(size, QFont::Black));
    // Integer arithmetic rounds down: sizes 36, 56 and 28 give 16, 25 and 12 pixels.
    p.setFont(font(size * 45 / 100, QFont::Bold, true));
    p.setPen(QColor(120, 200, 255));
    p.drawText(at + QPointF(metrics.horizontalAdvance("QUARZEL") + size * 0.2, 0), "99 Vela");
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

G_Image drawSplash()
{
    constexpr int W = 400;
    constexpr int H = 300;
    QImage image = canvas(W, H);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    QPainterPath card;
    card.addRoundedRect(QRectF(0.5, 0.5, W - 1, H - 1), 14, 14);
    // Everything up to setClipping(false) stays inside the rounded card, which leaves the corners
    // outside it transparent.
    p.setClipPath(card);
    drawBackdrop(p, W, H, QPointF(W * 0.8, H * 0.1));
    drawCrystal(p, QPointF(W - 70, 150), 70, 235);

    p.fillRect(QRect(0, 66, 190, 48), LOGO_BAND);
    // Gradient coordinates are those of the canvas, not of the filled rectangle, so 190 to 260
    // must match the rectangle below. The end stop keeps the band's colour and drops only its
    // opacity, so the fade does not shift in hue.
    QLinearGradient bandEdge(190, 0, 260, 0);
    bandEdge.setColorAt(0, LOGO_BAND);
    bandEdge.setColorAt(1, QColor(LOGO_BAND.red(), LOGO_BAND.green(), LOGO_BAND.blue(), 0));
    p.fillRect(QRect(190, 66, 70, 48), bandEdge);
    p.setPen(QColor(150, 190, 230));
    p.setFont(font(11, QFont::Normal, true));
    p.drawText(QRectF(122, 66, 80, 48), Qt::AlignVCenter | Qt::AlignLeft, "optimised\nfor your CPU");

    drawWordmark(p, QPointF(16, 46), 36);
    p.setFont(font(16, QFont::DemiBold));
    p.setPen(QColor(200, 225, 250));
    p.drawText(QPointF(18, 150), "3D Graphics Benchmark");
    p.setFont(font(12));
    p.setPen(QColor(150, 185, 220));
    p.drawText(QPointF(18, 170), "Direct3D accelerator and processor performance");
    p.drawText(QPointF(18, 240), "Build 200");
    p.setFont(font(12, QFont::Bold));
    p.setPen(QColor(220, 235, 255));
    p.drawText(QPointF(18, 272), "Korvanta Corporation");
    p.setFont(font(10));
    p.setPen(QColor(120, 150, 190));
    p.drawText(QPointF(18, 288), "Copyright (c) 1999 Korvanta Corporation. All rights reserved.");
    // The outline is centred on the card's edge, so with the clip still on, the outer half of its
    // stroke would be lost.
    p.setClipping(false);
    p.setPen(QPen(QColor(140, 200, 255, 220), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);
    // Painting is ended explicitly before the pixels are read and converted.
    p.end();
    return toImage(image);
}

G_Image drawCpuLogo(const std::string& name, uint32_t accent)
{
    constexpr int W = 112;
    constexpr int H = 40;
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(LOGO_BAND);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The accent is read as 0xRRGGBB. Its top byte is ignored and the colour is opaque, so a
    // caller need not set an alpha.
    const QColor tone = QColor::fromRgb(accent);
    QLinearGradient badge(0, 2, 0, H - 2);
    badge.setColorAt(0, tone.lighter(150));
    badge.setColorAt(0.5, tone);
    badge.setColorAt(1, tone.darker(170));
    p.setBrush(badge);
    p.setPen(QPen(tone.lighter(180), 1.0));
    p.drawRoundedRect(QRectF(1.5, 1.5, W - 3, H - 3), 7, 7);
    p.setPen(QColor(255, 255, 255, 150));
    p.setFont(font(8, QFont::Bold));
    p.drawText(QRectF(0, 3, W, 10), Qt::AlignHCenter, "PROCESSOR");
    p.setPen(Qt::white);
    // Names longer than 11 get the smaller face to fit the 108-pixel box. The length is counted in
    // bytes, so a character outside ASCII counts more than once.
    const int size = name.size() > 11 ? 13 : 16;
    p.setFont(font(size, QFont::Bold, true));
    p.drawText(QRectF(2, 13, W - 4, H - 15), Qt::AlignCenter, QString::fromStdString(name));
    p.end();
    return toImage(image);
}

namespace {

// Dark glass panel behind the title screen's text lines, with the row labels on its left.
void drawTitlePanel(QPainter& p)
{
    QPainterPath panel;
    panel.addRoundedRect(QRectF(36, 192, 568, 262), 12, 12);
    p.fillPath(panel, QColor(2, 8, 20, 190));
    p.setPen(QPen(QColor(90, 160, 240, 150), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(panel);
    p.setPen(QPen(QColor(90, 160, 240, 90), 1.0));
    // Divides labels from values: the label boxes end at x = 202, ten pixels to the left of this
    // line.
    p.drawLine(QPointF(212, 204), QPointF(212, 442));

    const struct {
        int y;
        const char* label;
    } rows[] = {
        {211, "Test"}, {247, "Display"}, {283, "Status"}, {316, "Loading"},
        {350, "Batch run"}, {390, "Test run"}, {427, "Time left"},
    };
    p.setFont(font(14, QFont::DemiBold));
    p.setPen(QColor(130, 180, 235));
    for (const auto& row : rows)
        p.drawText(QRectF(50, row.y, 152, 18), Qt::AlignRight | Qt::AlignVCenter, row.label);

    // The loading bar's track: the bar itself is drawn over it with the font's bar glyph.
    p.setPen(QPen(QColor(90, 160, 240, 200), 1.0));
    p.setBrush(QColor(10, 30, 60));
    // A one-pixel pen centred on half coordinates fills whole pixels. The frame takes columns 219
    // and 420 and rows 315 and 332, leaving an inside of 200 x 16 pixels from (220, 316). That
    // height agrees with the 16 rows of the font's bar glyph, so change both together.
    p.drawRect(QRectF(219.5, 315.5, 201, 17));
}

} // namespace

G_Image drawTestTitle()
{
    constexpr int W = 640;
    constexpr int H = 480;
    QImage image(W, H, QImage::Format_ARGB32);
    // Starts from opaque black rather than a transparent canvas, so the finished title has no
    // see-through pixels.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    drawBackdrop(p, W, H, QPointF(W * 0.82, H * 0.12));
    drawCrystal(p, QPointF(548, 92), 66, 240);
    drawWordmark(p, QPointF(40, 88), 56);
    p.setFont(font(20, QFont::DemiBold));
    p.setPen(QColor(200, 225, 250));
    p.drawText(QPointF(44, 122), "3D Graphics Benchmark");
    p.setFont(font(13));
    p.setPen(QColor(140, 180, 220));
    p.drawText(QPointF(44, 146), "Please wait while the test prepares its scene.");
    // Comes after the backdrop because the panel is translucent and darkens what is already there.
    drawTitlePanel(p);
    p.setFont(font(11));
    p.setPen(QColor(110, 140, 180));
    // The box ends at x = 604, level with the right edge of the panel. The two escaped bytes are
    // the UTF-8 form of a middle dot.
    p.drawText(QRectF(0, 458, W - 36, 16), Qt::AlignRight | Qt::AlignVCenter,
               "Quarzel 99 Vela  \xC2\xB7  Korvanta Corporation");
    p.end();
    return toImage(image);
}

G_Image drawDemoTitle()
{
    constexpr int W = 640;
    constexpr int H = 480;
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    drawBackdrop(p, W, H, QPointF(W * 0.5, H * 0.35));
    // Spans y = 80 to 300, which keeps it clear of the title's box starting at 318. The glow is
    // centred behind it at (320, 168).
    drawCrystal(p, QPointF(320, 190), 110, 245);
    const QFont title = font(64, QFont::Black);
    p.setFont(title);
    p.setPen(QColor(235, 245, 255));
    p.drawText(QRectF(0, 318, W, 70), Qt::AlignCenter, "QUARZEL");
    p.setFont(font(26, QFont::Bold, true));
    p.setPen(QColor(120, 200, 255));
    p.drawText(QRectF(0, 382, W, 34), Qt::AlignCenter, "The 99 Vela Demo");
    p.setFont(font(14));
    p.setPen(QColor(150, 185, 220));
    p.drawText(QRectF(0, 420, W, 20), Qt::AlignCenter, "Loading, please wait...");
    p.setFont(font(11));
    p.setPen(QColor(110, 140, 180));
    p.drawText(QRectF(0, 454, W, 16), Qt::AlignCenter, "Korvanta Corporation");
    p.end();
    return toImage(image);
}

// Returns one byte per pixel, row by row without padding, for a square sheet of FONT_GRID cells
// each way. A code's cell column is code % FONT_GRID and its row code / FONT_GRID: in a grid of
// 16, 0x41 lands in column 1 of row 4. The baseline is counted from the top of the cell.
std::vector<uint8_t> drawGlyphCoverage(const char* family, int pixelSize, int weight, unsigned cell, int baseline)
{
    const int size = static_cast<int>(cell * FONT_GRID);
    // Coverage is drawn white on black; its red channel is the coverage.
    QImage coverage(size, size, QImage::Format_ARGB32);
    coverage.fill(Qt::black);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::white);
    QFont glyphFont(family);
    glyphFont.setPixelSize(pixelSize);
    glyphFont.setWeight(static_cast<QFont::Weight>(weight));
    glyphFont.setHintingPreference(QFont::PreferNoHinting);
    p.setFont(glyphFont);
    const QFontMetrics metrics(glyphFont);
    const int edge = static_cast<int>(cell);
    for (unsigned code = 0x21; code < 0x100; ++code) {
        // Leaves these cells at zero coverage: 0x60, whose place drawTitleFont uses for the bar
        // segment, and 0x7F to 0xA0, which are control codes and the no-break space. The ordinary
        // space is left out by starting at 0x21.
        if (code == 0x60 || (code >= 0x7F && code < 0xA1))
            continue;
        const int cx = static_cast<int>(code % FONT_GRID * cell);
        const int cy = static_cast<int>(code / FONT_GRID * cell);
        const QChar ch(static_cast<char16_t>(code)); // Latin-1 codes are their Unicode values
        // Start the ink at column 1 of the cell whatever the glyph's left bearing.
        const int bearing = metrics.leftBearing(ch);
        // Keeps column 0 of each cell empty and stops wide or tall glyphs from spilling into their
        // neighbours. Each call replaces the previous clip.
        p.setClipRect(QRect(cx + 1, cy, edge - 1, edge));
        // With a left bearing of 2 the pen starts at cx - 1 and the ink at cx + 1; a negative
        // bearing moves the pen to the right instead.
        p.drawText(QPoint(cx + 1 - bearing, cy + baseline), QString(ch));
    }
    p.end();

    std::vector<uint8_t> out(size_t(size) * size_t(size));
    for (int y = 0; y < size; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        for (int x = 0; x < size; ++x)
            out[size_t(y) * size_t(size) + size_t(x)] = static_cast<uint8_t>(qRed(row[x]));
    }
    return out;
}

FontSheet drawTitleFont()
{
    constexpr unsigned SIZE = FONT_CELL * FONT_GRID;
    FontSheet sheet;
    // Glyphs laid out as the title screen's GDI text is (a 16-pixel bold face with its baseline
    // at its ascent below the cell's top), so that a line drawn one pixel lower than the GDI
    // line shows one pixel lower, level with the title picture's row labels.
    QFont face(SANS);
    // This copy of the font only serves to measure the ascent, so its size and weight must match
    // those passed to drawGlyphCoverage.
    face.setPixelSize(TITLE_FONT_PIXELS);
    face.setWeight(QFont::Bold);
    sheet.alpha = drawGlyphCoverage(SANS, TITLE_FONT_PIXELS, QFont::Bold, FONT_CELL, QFontMetrics(face).ascent());
    // The bar segment: full width, soft top and bottom edge, filling the 16 rows of the loading
    // bar's track from the top of its cell.
    const unsigned barY = 0x60 / FONT_GRID * FONT_CELL;
    const unsigned barX = 0x60 % FONT_GRID * FONT_CELL;
    // Runs after the glyph call, which replaces the whole coverage plane. Unlike the letters, the
    // bar also fills column 0, so segments set a cell apart join without a gap. With 16 rows, rows
    // 0 and 15 get half coverage and rows 1 to 14 full. TITLE_BAR_ROWS must not exceed FONT_CELL,
    // or the bar would run into the cell below.
    for (unsigned x = barX; x < barX + FONT_CELL; ++x) {
        sheet.alpha[size_t(barY) * SIZE + x] = 128;
        for (unsigned y = barY + 1; y < barY + TITLE_BAR_ROWS - 1; ++y)
            sheet.alpha[size_t(y) * SIZE + x] = 255;
        sheet.alpha[size_t(barY + TITLE_BAR_ROWS - 1) * SIZE + x] = 128;
    }

    // Colours: white glyphs shaded slightly darker towards the foot of each cell; the bar runs
    // from a bright to a deeper blue so that the loading bar reads as a lit tube.
    sheet.colour = G_Image(SIZE, SIZE);
    for (unsigned y = 0; y < SIZE; ++y) {
        const unsigned inCell = y % FONT_CELL;
        // Multiplying before dividing keeps the steps fine: in a cell of 32 rows the shade falls
        // from 255 to 217. The bar's first channel, 150 - inCell * 3, stays in range only while
        // inCell is at most 50.
        const auto shade = static_cast<uint8_t>(255 - inCell * 40 / FONT_CELL);
        for (unsigned x = 0; x < SIZE; ++x) {
            const bool bar = y / FONT_CELL == 0x60 / FONT_GRID && x / FONT_CELL == 0x60 % FONT_GRID;
            // Colour is written to each pixel, even where there is no ink, so soft glyph edges
            // keep the full glyph colour and only the coverage plane fades them.
            sheet.colour.pixel(x, y) = bar
                ? G_Color(static_cast<uint8_t>(150 - inCell * 3), static_cast<uint8_t>(225 - inCell * 3), 255)
                : G_Color(shade, shade, shade);
        }
    }
    return sheet;
}

G_Image drawAboutPicture()
{
    constexpr int W = 240, H = 160;
    QImage image = canvas(W, H);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    drawBackdrop(p, W, H, QPointF(W * 0.5, H * 0.4));
    drawCrystal(p, QPointF(W * 0.5, H * 0.38), 40, 255);
    drawWordmark(p, QPointF(30, H - 22), 28);
    p.end();
    G_Image picture = toImage(image);
    for (unsigned y = 0; y < picture.getHeight(); ++y)
        for (unsigned x = 0; x < picture.getWidth(); ++x)
            picture.pixel(x, y).a = 255;
    return picture;
}

namespace {

// A tool-bar or group icon: a rounded tile in the accent colour with a white glyph.
QImage tile(int size, const QColor& accent, const std::function<void(QPainter&, qreal)>& glyph)
{
    // The glyph callback receives the tile's size and draws in fractions of it, so one glyph suits
    // any size. It is called last, with a white pen and no brush already set: 1.6 pixels wide on a
    // 16-pixel tile, 2.4 on a 24-pixel one.
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, accent.lighter(140));
    g.setColorAt(1, accent);
    p.setBrush(g);
    p.setPen(QPen(accent.darker(150), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.18, size * 0.18);
    p.setPen(QPen(Qt::white, std::max<qreal>(1.5, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    glyph(p, size);
    return image;
}

void pageGlyph(QPainter& p, qreal s)
{
    // The step from (0.58, 0.2) to (0.72, 0.34) cuts off the top right corner, like a folded page.
    p.drawPolygon(QPolygonF({QPointF(s * 0.3, s * 0.2), QPointF(s * 0.58, s * 0.2), QPointF(s * 0.72, s * 0.34),
                             QPointF(s * 0.72, s * 0.8), QPointF(s * 0.3, s * 0.8)}));
}

}  // namespace

std::vector<UiPicture> drawUiPictures()
{
    const QColor blue(40, 100, 190), green(40, 140, 80), orange(200, 120, 30), purple(110, 70, 170), grey(90, 100, 115);
    std::vector<UiPicture> pictures;

    // The inner block ends the painter before the picture is copied into the list. The light bulb
    // below is handled the same way.
    QImage icon = canvas(32, 32);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawCrystal(p, QPointF(16, 16), 14, 255);
    }
    pictures.push_back({"icon128", icon});

    pictures.push_back({"toolbar_new", tile(16, blue, pageGlyph)});
    pictures.push_back({"toolbar_open", tile(16, orange, [](QPainter& p, qreal s) {
                            // A polyline does not close itself, so the last point repeats the
                            // first.
                            p.drawPolyline(QPolygonF({QPointF(s * 0.2, s * 0.75), QPointF(s * 0.2, s * 0.3),
                                                      QPointF(s * 0.45, s * 0.3), QPointF(s * 0.5, s * 0.4),
                                                      QPointF(s * 0.8, s * 0.4), QPointF(s * 0.8, s * 0.75),
                                                      QPointF(s * 0.2, s * 0.75)}));
                        })});
    pictures.push_back({"toolbar_save", tile(16, grey, [](QPainter& p, qreal s) {
                            p.drawRect(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5));
                            p.drawLine(QPointF(s * 0.35, s * 0.25), QPointF(s * 0.35, s * 0.42));
                            p.drawLine(QPointF(s * 0.35, s * 0.42), QPointF(s * 0.62, s * 0.42));
                        })});
    pictures.push_back({"toolbar_benchmark", tile(16, green, [](QPainter& p, qreal s) {
                            p.drawPolygon(QPolygonF({QPointF(s * 0.35, s * 0.25), QPointF(s * 0.75, s * 0.5),
                                                     QPointF(s * 0.35, s * 0.75)}));
                        })});
    pictures.push_back({"toolbar_tallyview", tile(16, purple, [](QPainter& p, qreal s) {
                            for (int i = 0; i < 3; ++i)
                                p.drawLine(QPointF(s * (0.3 + 0.2 * i), s * 0.78),
                                           QPointF(s * (0.3 + 0.2 * i), s * (0.6 - 0.15 * i)));
                        })});
    pictures.push_back({"toolbar_about", tile(16, blue, [](QPainter& p, qreal s) {
                            p.drawLine(QPointF(s * 0.5, s * 0.45), QPointF(s * 0.5, s * 0.75));
                            // A single point drawn with the tile's round-capped pen shows as a dot
                            // as wide as the stem, which makes the letter i.
                            p.drawPoint(QPointF(s * 0.5, s * 0.28));
                        })});

    // Bitmap 102: the light bulb of the tip of the day.
    QImage bulb = canvas(40, 40);
    {
        QPainter p(&bulb);
        p.setRenderHint(QPainter::Antialiasing, true);
        QRadialGradient glass(QPointF(20, 16), 14);
        glass.setColorAt(0, QColor(255, 250, 190));
        glass.setColorAt(1, QColor(240, 200, 40));
        p.setBrush(glass);
        p.setPen(QPen(QColor(150, 110, 10), 1.2));
        p.drawEllipse(QPointF(20, 16), 11, 11);
        p.setBrush(QColor(150, 150, 160));
        // Starts at y = 27, exactly where the circle of radius 11 around y = 16 ends, and is drawn
        // later so that its outline lies on top.
        p.drawRect(QRectF(15, 27, 10, 7));
    }
    pictures.push_back({"bitmap102", bulb});

    const struct {
        const char* name;
        QColor accent;
    } groups[] = {{"group_description", blue}, {"group_tests", green}, {"group_options", orange},
                  {"group_display", purple},   {"group_run", grey}};
    // The group icons share the page glyph and differ only in accent colour, so the colour alone
    // tells them apart.
    for (const auto& group : groups)
        pictures.push_back({group.name, tile(24, group.accent, pageGlyph)});
    return pictures;
}
