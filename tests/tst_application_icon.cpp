#include "my_app.h"
#include "platform/desktop_notifications.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

// Positions in the drawing's 256-unit grid (assets/app_icon/velmora.svg), at a given size.
QPoint at(int side, int x, int y)
{
    return {x * side / 256, y * side / 256};
}

bool isIndigo(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qBlue(pixel) > 150 && qBlue(pixel) - qRed(pixel) > 60 &&
           qBlue(pixel) - qGreen(pixel) > 60;
}

bool isWhite(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 220 && qGreen(pixel) > 220 && qBlue(pixel) > 220;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(pixel))
        .arg(qGreen(pixel))
        .arg(qBlue(pixel))
        .arg(qAlpha(pixel));
}

} // namespace

// The application icon: the one every window, the taskbar and the tray show, and the icon file
// the Windows executable carries.
class TestApplicationIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySizeIsDrawn_data();
    void everySizeIsDrawn();
    void theTrayShowsTheApplicationIcon();
    void theTrayMessagesClickDoesBoth();
    void theIconFileHoldsTheSameDrawing_data();
    void theIconFileHoldsTheSameDrawing();
};

void TestApplicationIcon::initTestCase()
{
    // As the client starts.
    MyApp::applyTheme(*qApp);
}

void TestApplicationIcon::everySizeIsDrawn_data()
{
    QTest::addColumn<int>("side");
    for (const int side : MyApp::applicationIconSizes)
        QTest::addRow("%d px", side) << side;
}

void TestApplicationIcon::everySizeIsDrawn()
{
    QFETCH(int, side);
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(side, side)));
    const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(side, side));

    // The rounded tile leaves its corners clear; indigo around a white message that holds an
    // indigo code (a digit over its slot).
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    const QRgb tile = image.pixel(at(side, 16, 128));
    QVERIFY2(isIndigo(tile), qPrintable(describe(tile)));
    const QRgb message = image.pixel(at(side, 48, 112));
    QVERIFY2(isWhite(message), qPrintable(describe(message)));
    for (const QPoint code : {at(side, 128, 96), at(side, 128, 136)}) {
        const QRgb mark = image.pixel(code);
        QVERIFY2(qBlue(mark) - qRed(mark) > 60, qPrintable(describe(mark)));
    }
}

void TestApplicationIcon::theTrayShowsTheApplicationIcon()
{
    // A tray icon shown without an icon is blank; Qt warns then.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No Icon set")));
    QSystemTrayIcon *tray = DesktopNotifications::instance()->trayIcon();
    QVERIFY(tray);
    QVERIFY(!tray->icon().isNull());
    QCOMPARE(tray->icon().cacheKey(), QApplication::windowIcon().cacheKey());
    tray->show();
    tray->hide();
}

void TestApplicationIcon::theTrayMessagesClickDoesBoth()
{
    // Where the notification is the tray icon's message (Windows), which has no buttons. (Offscreen
    // there is no tray to show it: the click is the message's all the same.)
    QStringList ran;
    DesktopNotifications *notifications = DesktopNotifications::instance();
    notifications->showInTray({.title = QStringLiteral("收到验证码 - 星聊"),
                               .body = QStringLiteral("号码: 13812345678\n验证码: 482913"),
                               .onClicked = [&ran] { ran << QStringLiteral("clicked"); },
                               .actionLabel = QStringLiteral("复制验证码"),
                               .onAction = [&ran] { ran << QStringLiteral("action"); }});
    emit notifications->trayIcon()->messageClicked();
    // The copy first: the window that comes forward finds the code on the clipboard.
    QCOMPARE(ran, (QStringList{QStringLiteral("action"), QStringLiteral("clicked")}));

    // A notification without a second action runs its click alone.
    ran.clear();
    notifications->showInTray(
        {.title = QStringLiteral("x"), .onClicked = [&ran] { ran << QStringLiteral("clicked"); }});
    emit notifications->trayIcon()->messageClicked();
    QCOMPARE(ran, QStringList{QStringLiteral("clicked")});
}

void TestApplicationIcon::theIconFileHoldsTheSameDrawing_data()
{
    everySizeIsDrawn_data();
}

void TestApplicationIcon::theIconFileHoldsTheSameDrawing()
{
    QFETCH(int, side);
    const QString file = QFINDTESTDATA("../assets/app_icon/velmora.ico");
    QVERIFY2(!file.isEmpty(), "assets/app_icon/velmora.ico not found");
    QImageReader reader(file, "ico");
    QImage stored;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        if (image.size() == QSize(side, side))
            stored = image.convertToFormat(QImage::Format_ARGB32);
    }
    QVERIFY2(!stored.isNull(), "the icon file has no image of this size");

    // The file is rendered by another SVG renderer (tools/windows/make_icon.py): the two differ
    // only in how edges are smoothed, by less than one level in 255 on average, and clearly only
    // in a few pixels of the tile's rounded corners. A changed shape or colour differs more.
    const QImage drawn =
        QApplication::windowIcon().pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 difference = 0;
    int clearlyDifferent = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QRgb a = stored.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            const auto premultiplied = [](int channel, QRgb pixel) { return channel * qAlpha(pixel) / 255; };
            int largest = 0;
            for (const int channel :
                 {std::abs(premultiplied(qRed(a), a) - premultiplied(qRed(b), b)),
                  std::abs(premultiplied(qGreen(a), a) - premultiplied(qGreen(b), b)),
                  std::abs(premultiplied(qBlue(a), a) - premultiplied(qBlue(b), b)), std::abs(qAlpha(a) - qAlpha(b))}) {
                difference += channel;
                largest = std::max(largest, channel);
            }
            if (largest > 96)
                ++clearlyDifferent;
        }
    }
    const double mean = double(difference) / (4.0 * side * side);
    QVERIFY2(mean < 1.5, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    QVERIFY2(clearlyDifferent <= side * side / 256,
             qPrintable(QStringLiteral("%1 pixels differ clearly").arg(clearlyDifferent)));
}

QTEST_MAIN(TestApplicationIcon)
#include "tst_application_icon.moc"
