/*
 * Checks the application's icons, from the resource each kind maps to down to the pixels that are
 * painted. The pixel tests draw into transparent images and pass them to coverage(), which
 * measures how much was drawn, where, and whether it has the requested colour. The tests that run
 * per kind take their rows from the Icons::Kind meta-enum, so a new enumerator is picked up
 * without a change here. The resolution tests compare with SvgIconEngine::tinted() pixel by pixel,
 * while contactSheet() asserts nothing about the icons and draws a sheet for viewing.
 */
#include "support/ui.h"
#include "widgets/common/icons.h"
#include "widgets/common/svg_icon_engine.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMetaEnum>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTest>

namespace {

// The two test colours differ clearly in all three channels, so a rendering in one fails the
// colour check for the other: at full opacity red alone is 99 against 16.
const QColor kBrand(0x63, 0x66, 0xF1);
const QColor kGreen(0x10, 0xB9, 0x81);

// Reads the enumerators from Qt's meta-object data, which requires Icons::Kind to be registered
// there. Two names for one value would put that kind in the list twice.
QList<Icons::Kind> allKinds()
{
    const QMetaEnum meta = QMetaEnum::fromType<Icons::Kind>();
    QList<Icons::Kind> kinds;
    for (int i = 0; i < meta.keyCount(); ++i)
        kinds << Icons::Kind(meta.value(i));
    return kinds;
}

// Points into static meta-object data, so the caller does not free it. The result is null for a
// value that is no enumerator.
const char *kindName(Icons::Kind kind)
{
    return QMetaEnum::fromType<Icons::Kind>().valueToKey(int(kind));
}

// size is in logical pixels: 16 x 16 at ratio 2 allocates 32 x 32 pixels, and a painter on the
// image still works in 16 x 16 units.
QImage transparentImage(QSize size, qreal ratio = 1.0)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill coverage() would count leftovers
    // as drawn pixels.
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The image has ratio 1, so rect is in image pixels. It may be smaller than size, which leaves
// room to see whether the icon strays outside it.
QImage painted(Icons::Kind kind, const QRectF &rect, const QColor &color, QSize size)
{
    QImage image = transparentImage(size);
    QPainter painter(&image);
    Icons::paint(&painter, kind, rect, color);
    return image;
}

struct Coverage
{
    int covered = 0;     // pixels with any opacity
    int transparent = 0; // pixels with none
    int maxAlpha = 0;
    int offColour = 0; // covered pixels whose colour is not the one asked for
    QRect bounds;      // of the covered pixels
};

// How an image is covered, and whether every covered pixel is color at some opacity.
Coverage coverage(const QImage &source, const QColor &color)
{
    // The scan lines are read as 32-bit QRgb values below, which holds only for a known 32-bit
    // format, so the source is converted first.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0) {
                ++result.transparent;
                continue;
            }
            ++result.covered;
            result.maxAlpha = qMax(result.maxAlpha, alpha);
            // Uniting with a null rectangle gives the other one, so the first covered pixel starts
            // the bounds. They stay null if nothing was drawn.
            result.bounds |= QRect(x, y, 1, 1);
            // Premultiplied: each channel is the colour's channel scaled by the opacity.
            const auto near = [alpha](int channel, int expected) {
                // At alpha 128 a red of 99 is expected as 99 * 128 / 255 = 49, and 47 to 51 pass.
                // The slack of 2 absorbs rounding in premultiplied drawing.
                return qAbs(channel - expected * alpha / 255) <= 2;
            };
            if (!near(qRed(pixel), color.red()) || !near(qGreen(pixel), color.green()) ||
                !near(qBlue(pixel), color.blue()))
                ++result.offColour;
        }
    }
    return result;
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls the slot with the same name plus
// _data first to fill the rows.
class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void kindHasItsOwnResource_data();
    void kindHasItsOwnResource();
    void kindsUseDifferentFiles();
    void rendersTinted_data();
    void rendersTinted();
    void disabledModeIsPaler_data();
    void disabledModeIsPaler();
    void paintKeepsIconSquareAndCentred_data();
    void paintKeepsIconSquareAndCentred();
    void paintUsesDeviceResolution_data();
    void paintUsesDeviceResolution();
    void iconPixmapMatchesPixelRatio_data();
    void iconPixmapMatchesPixelRatio();
    void iconPixmapCentresIconInOblongSize();
    void translucentColourKeepsItsOpacity();
    void contactSheet();
};

// Also called by rendersTinted_data() and disabledModeIsPaler_data(), so the column name must
// match the QFETCH in all three tests.
void TestIcons::kindHasItsOwnResource_data()
{
    QTest::addColumn<Icons::Kind>("kind");
    for (Icons::Kind kind : allKinds())
        QTest::newRow(kindName(kind)) << kind;
}

void TestIcons::kindHasItsOwnResource()
{
    QFETCH(Icons::Kind, kind);
    const QString path = Icons::resourcePath(kind);
    QVERIFY2(path.startsWith(QLatin1String(":/icons/")), qPrintable(path)); // built in, not on disk
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QSvgRenderer renderer(path);
    // Must come before the view box check: an invalid renderer has an empty view box, whose equal
    // sides would pass.
    QVERIFY(renderer.isValid());
    // The set's files are drawn on a square grid; the painting code relies on it.
    QCOMPARE(renderer.viewBoxF().width(), renderer.viewBoxF().height());
}

void TestIcons::kindsUseDifferentFiles()
{
    QSet<QString> paths;
    for (Icons::Kind kind : allKinds()) {
        const QString path = Icons::resourcePath(kind);
        // Stops at the first path met twice and reports the later of the two kinds.
        QVERIFY2(!paths.contains(path), kindName(kind));
        paths.insert(path);
    }
}

void TestIcons::rendersTinted_data()
{
    kindHasItsOwnResource_data();
}

void TestIcons::rendersTinted()
{
    QFETCH(Icons::Kind, kind);
    // Two colours one after the other, so that a cached rendering of the first cannot stand in for the second;
    // both through paint() and through the QIcon.
    for (const QColor &color : {kBrand, kGreen}) {
        const QImage viaPaint = painted(kind, QRectF(0, 0, 32, 32), color, QSize(32, 32));
        // The explicit ratio 1.0 keeps the pixmap at 32 x 32 pixels whatever the screen's own
        // ratio is.
        const QImage viaIcon = Icons::icon(kind, color).pixmap(QSize(32, 32), 1.0).toImage();
        for (const QImage &image : {viaPaint, viaIcon}) {
            QCOMPARE(image.size(), QSize(32, 32));
            const Coverage c = coverage(image, color);
            // Of 32 x 32 = 1024 pixels, about 3 % must be drawn and as many left clear, which
            // rules out an empty image and a filled square.
            QVERIFY2(c.covered >= 32, qPrintable(QStringLiteral("only %1 pixels drawn").arg(c.covered)));
            QVERIFY2(c.transparent >= 32, "the whole square is filled");
            QCOMPARE(c.maxAlpha, 255);
            QCOMPARE(c.offColour, 0);
        }
    }
}

void TestIcons::disabledModeIsPaler_data()
{
    kindHasItsOwnResource_data();
}

void TestIcons::disabledModeIsPaler()
{
    QFETCH(Icons::Kind, kind);
    const QIcon icon = Icons::icon(kind, kBrand);
    const QImage normal = icon.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    // The loop below reads both images at the same coordinates, so their sizes must agree first.
    QCOMPARE(disabled.size(), normal.size());
    QCOMPARE(coverage(disabled, kBrand).offColour, 0); // in the same colour
    // The same shape at 40 % of the opacity, pixel by pixel.
    int mismatches = 0;
    // An alpha of 255 must become 102, with 101 to 103 accepted.
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x)
            if (qAbs(disabled.pixelColor(x, y).alpha() - qRound(normal.pixelColor(x, y).alpha() * 0.4)) > 1)
                ++mismatches;
    QCOMPARE(mismatches, 0);
}

void TestIcons::paintKeepsIconSquareAndCentred_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRect>("square"); // where the icon must stay
    // The icon's side is the shorter edge, 24, and it starts at (64 - 24) / 2 = 20.
    QTest::newRow("wide") << QRectF(0, 0, 64, 24) << QRect(20, 0, 24, 24);
    QTest::newRow("tall") << QRectF(0, 0, 24, 64) << QRect(0, 20, 24, 24);
    QTest::newRow("offset square") << QRectF(10, 30, 24, 24) << QRect(10, 30, 24, 24);
}

void TestIcons::paintKeepsIconSquareAndCentred()
{
    QFETCH(QRectF, rect);
    QFETCH(QRect, square);
    // A filled icon that reaches close to the edges of its grid on every side.
    const QImage image = painted(Icons::Kind::Error, rect, kBrand, QSize(64, 64));
    const Coverage c = coverage(image, kBrand);
    QVERIFY(c.covered > 0);
    QVERIFY2(square.contains(c.bounds), qPrintable(QStringLiteral("drawn in %1,%2 %3x%4")
                                                       .arg(c.bounds.x())
                                                       .arg(c.bounds.y())
                                                       .arg(c.bounds.width())
                                                       .arg(c.bounds.height())));
    // Centred: the margins left and right (and above and below) differ by a pixel at most.
    QVERIFY(qAbs((c.bounds.left() - square.left()) - (square.right() - c.bounds.right())) <= 1);
    // bottom() is the last row inside a rectangle, so margins count whole pixels: a square on rows
    // 20 to 43 with an icon on rows 22 to 41 has 2 above and 2 below.
    QVERIFY(qAbs((c.bounds.top() - square.top()) - (square.bottom() - c.bounds.bottom())) <= 1);
}

void TestIcons::paintUsesDeviceResolution_data()
{
    QTest::addColumn<qreal>("ratio"); // of the device
    QTest::addColumn<qreal>("scale"); // of the painter's transformation
    QTest::newRow("ratio 1") << 1.0 << 1.0;
    QTest::newRow("ratio 2") << 2.0 << 1.0;
    QTest::newRow("ratio 3") << 3.0 << 1.0;
    QTest::newRow("scaled painter") << 1.0 << 2.0;
    QTest::newRow("ratio 2, scaled painter") << 2.0 << 1.5;
}

void TestIcons::paintUsesDeviceResolution()
{
    QFETCH(qreal, ratio);
    QFETCH(qreal, scale);
    const int side = 16;
    // Ratio 2 with scale 1.5 gives 16 * 2 * 1.5 = 48 device pixels for the side.
    const int pixels = qRound(side * ratio * scale);
    QImage image = transparentImage(QSize(pixels, pixels) / ratio, ratio);
    {
        // The scope ends the painter before the image is changed and compared.
        QPainter painter(&image);
        painter.scale(scale, scale);
        Icons::paint(&painter, Icons::Kind::Message, QRectF(0, 0, side, side), kBrand);
    }
    // Rendered at the device's resolution, not enlarged from a smaller rendering.
    const QImage direct = SvgIconEngine::tinted(Icons::resourcePath(Icons::Kind::Message), pixels, kBrand).toImage();
    QCOMPARE(image.size(), direct.size());
    // With the ratio back at 1 the comparison concerns the raw pixels alone.
    image.setDevicePixelRatio(1.0);
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             direct.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestIcons::iconPixmapMatchesPixelRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1") << 1.0;
    // 18 * 1.5 = 27, so this fractional ratio still gives a whole number of pixels.
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

void TestIcons::iconPixmapMatchesPixelRatio()
{
    QFETCH(qreal, ratio);
    const QPixmap pixmap = Icons::icon(Icons::Kind::Lock, kBrand).pixmap(QSize(18, 18), ratio);
    QCOMPARE(pixmap.size(), QSize(18, 18) * ratio);
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    const QImage direct =
        SvgIconEngine::tinted(Icons::resourcePath(Icons::Kind::Lock), pixmap.width(), kBrand).toImage();
    QImage image = pixmap.toImage();
    image.setDevicePixelRatio(1.0);
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             direct.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestIcons::iconPixmapCentresIconInOblongSize()
{
    const QImage image = Icons::icon(Icons::Kind::Error, kBrand).pixmap(QSize(40, 20), 1.0).toImage();
    QCOMPARE(image.size(), QSize(40, 20));
    const Coverage c = coverage(image, kBrand);
    // The 20-pixel square is centred at (40 - 20) / 2 = 10. Null bounds are contained in nothing,
    // so an empty drawing fails here too.
    QVERIFY(QRect(10, 0, 20, 20).contains(c.bounds));
    QCOMPARE(c.offColour, 0);
}

void TestIcons::translucentColourKeepsItsOpacity()
{
    QColor translucent = kGreen;
    translucent.setAlpha(100);
    // coverage() takes opacity from the pixels and ignores the alpha of the colour it is given, so
    // opaque green serves as the reference.
    const Coverage c = coverage(painted(Icons::Kind::Heart, QRectF(0, 0, 24, 24), translucent, QSize(24, 24)), kGreen);
    QVERIFY(c.covered > 0);
    QVERIFY2(qAbs(c.maxAlpha - 100) <= 1, qPrintable(QString::number(c.maxAlpha)));
    QCOMPARE(c.offColour, 0);
}

// Every icon at the sizes the screens use, saved for a look when VELMORA_GRAB_DIR is set.
void TestIcons::contactSheet()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_GRAB_DIR"))
        QSKIP("VELMORA_GRAB_DIR is not set");
    const QList<Icons::Kind> kinds = allKinds();
    const int sizes[] = {14, 16, 18, 20, 24, 40};
    const int cell = 48, nameWidth = 110, columns = 3;
    // Rounds up, so ten kinds in three columns need four rows. Kinds fill a column downwards
    // before the next one starts: index 5 lands in column 1, row 1.
    const int rows = (int(kinds.size()) + columns - 1) / columns;
    const int block = nameWidth + int(std::size(sizes)) * cell;
    QPixmap sheet(columns * block, rows * cell);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < kinds.size(); ++i) {
        const int x = (i / rows) * block, y = (i % rows) * cell;
        painter.setPen(Qt::black);
        painter.drawText(QRect(x + 4, y, nameWidth - 4, cell), Qt::AlignVCenter,
                         QString::fromLatin1(kindName(kinds[i])));
        for (int s = 0; s < int(std::size(sizes)); ++s) {
            const int side = sizes[s];
            const QRectF rect(x + nameWidth + s * cell + (cell - side) / 2, y + (cell - side) / 2, side, side);
            Icons::paint(&painter, kinds[i], rect, QColor(0x4B, 0x55, 0x63));
        }
    }
    // Painting must end before the label takes the pixmap.
    painter.end();
    QLabel label;
    label.setPixmap(sheet);
    label.resize(sheet.size());
    Ui::grabIfAsked(&label, QStringLiteral("icons"));
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
