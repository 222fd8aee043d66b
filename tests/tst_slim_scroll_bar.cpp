#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/slim_scroll_bar.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

// The thin scroll bar of the lists, drawn in the colours it is given.
class TestSlimScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void theBarIsThinAndItsHandleTakesItsColour_data();
    void theBarIsThinAndItsHandleTakesItsColour();
};

void TestSlimScrollBar::theBarIsThinAndItsHandleTakesItsColour_data()
{
    QTest::addColumn<QColor>("handle");
    QTest::addColumn<int>("minimumHandle");
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<int>("handleHeight"); // at least; 0 for a handle in proportion to the content
    QTest::newRow("lists") << Theme::borderStrong << 32 << 800 << 0;
    QTest::newRow("another colour") << QColor(0x12, 0x34, 0x56) << 32 << 800 << 0;
    // Far more content than fits: the handle keeps its least length.
    QTest::newRow("a long list") << Theme::borderStrong << 48 << 100000 << 48;
}

void TestSlimScrollBar::theBarIsThinAndItsHandleTakesItsColour()
{
    QFETCH(QColor, handle);
    QFETCH(int, minimumHandle);
    QFETCH(int, contentHeight);
    QFETCH(int, handleHeight);
    QWidget window;
    window.resize(300, 400);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(&window);
    auto *content = new QWidget;
    content->setFixedHeight(contentHeight);
    area->setWidget(content);
    layout->addWidget(area);
    ScrollBarStyle style = Theme::slimScrollBar;
    style.handle = handle;
    style.minimumHandle = minimumHandle;
    SlimScrollBar::apply(area, style);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Only the bar is styled.
    QVERIFY(area->styleSheet().isEmpty());
    QVERIFY(content->styleSheet().isEmpty());
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->width(), Theme::slimScrollBar.width);

    // Down the bar's middle from the top: the handle's colour (past its rounded end) as far as it goes.
    const QImage image = bar->grab().toImage();
    const int x = bar->width() / 2;
    int top = 0;
    while (top < 8 && image.pixelColor(x, top) != handle)
        ++top;
    int length = 0;
    while (top + length < image.height() && image.pixelColor(x, top + length) == handle)
        ++length;
    QVERIFY2(length > 0, qPrintable(image.pixelColor(x, 4).name()));
    if (handleHeight > 0)
        QVERIFY2(length >= handleHeight - 4, qPrintable(QString::number(length)));
    else
        QVERIFY2(length < image.height() - 8, qPrintable(QString::number(length)));
}

QTEST_MAIN(TestSlimScrollBar)
#include "tst_slim_scroll_bar.moc"
