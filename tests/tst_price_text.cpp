/*
 * Checks the text PriceText::yuan gives for a double, running the test once per table row.
 */
#include "utils/price_text.h"

#include <QTest>

// Prices and amounts as every page shows them.
class TestPriceText : public QObject
{
    Q_OBJECT

private slots:
    void yuan_data();
    void yuan();
};

void TestPriceText::yuan_data()
{
    // Names and types here must match the QFETCH calls in yuan(), or fetching aborts the test.
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal") << 0.5 << "¥0.50";
    QTest::newRow("integer") << 5.0 << "¥5.00";
    QTest::newRow("one decimal") << 88.5 << "¥88.50";
    QTest::newRow("three decimals rounded up") << 2.346 << "¥2.35";
    // As a double, 12.345 is slightly above the tie, so 12.35 is also its nearest value.
    QTest::newRow("half a cent up") << 12.345 << "¥12.35";
    // 1.005 is a little less than that as a double.
    QTest::newRow("just under half a cent") << 1.005 << "¥1.00";
    QTest::newRow("no group separator") << 10000.0 << "¥10000.00";
    QTest::newRow("zero") << 0.0 << "¥0.00";
}

void TestPriceText::yuan()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QCOMPARE(PriceText::yuan(amount), shown);
}

QTEST_GUILESS_MAIN(TestPriceText)
#include "tst_price_text.moc"
