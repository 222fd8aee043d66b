/*
 * Draws a string of digits as a small noisy picture and returns it as PNG data in bare base64
 * text. Lines go down first, the digits over them from bitmaps, and single dots last, so dots can
 * fall on the digits. Positions and shades come from the caller's generator, which each call
 * advances.
 */
#include "captcha_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace sandbox {

namespace {

// 5 x 7 bitmaps of the digits, one row per byte, most significant of the 5 bits on the left.
constexpr unsigned char kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

} // namespace

std::string captchaPngBase64(const std::string &answer, std::mt19937 &random)
{
    constexpr int width = 110, height = 50, cell = 4;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF3, 0xF4, 0xF6));
    QPainter painter(&image);
    std::uniform_int_distribution<int> x(0, width - 1), y(0, height - 1), shade(120, 200), jitter(-3, 3);

    for (int i = 0; i < 6; ++i) {
        painter.setPen(QPen(QColor(shade(random), shade(random), shade(random)), 1));
        painter.drawLine(x(random), y(random), x(random), y(random));
    }
    const QColor ink[] = {QColor(0x63, 0x66, 0xF1), QColor(0x1F, 0x29, 0x37), QColor(0xB9, 0x1C, 0x1C),
                          QColor(0x04, 0x78, 0x57)};
    // Each digit is 20 pixels wide and moves left on by 25, so four start at 8, 33, 58 and 83 and
    // end by 103, inside the width of 110. A fifth would start at 108 and be cut off.
    int left = 8;
    for (size_t i = 0; i < answer.size(); ++i) {
        const int digit = answer[i] - '0';
        // A skipped character takes no space but still counts for the colour, which follows i.
        if (digit < 0 || digit > 9)
            continue;
        // The top lies between 8 and 14, so the 28-pixel digit stays within the height of 50.
        const int top = 11 + jitter(random);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kDigits[digit][row] & (0x10 >> col))
                    painter.fillRect(left + col * cell, top + row * cell, cell, cell, ink[i % 4]);
        left += 6 * cell + 1;
    }
    for (int i = 0; i < 60; ++i)
        image.setPixel(x(random), y(random), qRgb(shade(random), shade(random), shade(random)));
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64().toStdString();
}

} // namespace sandbox
