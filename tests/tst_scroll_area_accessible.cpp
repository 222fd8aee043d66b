#include "widgets/common/scroll_area_accessible.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

// How assistive technology sees a scroll area as its scroll bars show and hide.
class TestScrollAreaAccessible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theChildrenFollowTheBars_data();
    void theChildrenFollowTheBars();
    void itemViewsAndEditorsKeepTheirOwnInterfaces();
};

namespace {

// A scroll area in a window whose content is tall, wide, or fits.
struct Area
{
    QWidget window;
    QScrollArea *area = nullptr;
    QWidget *content = nullptr;

    Area()
    {
        window.resize(300, 200);
        auto *layout = new QVBoxLayout(&window);
        area = new QScrollArea(&window);
        area->setWidgetResizable(false);
        content = new QLabel(QStringLiteral("记录"));
        area->setWidget(content);
        layout->addWidget(area);
        window.show();
    }

    void resizeContent(const QSize &size)
    {
        content->resize(size);
        QCoreApplication::processEvents();
    }

    QAccessibleInterface *accessible() const { return QAccessible::queryAccessibleInterface(area); }
};

QStringList childNames(QAccessibleInterface *accessible)
{
    QStringList names;
    for (int index = 0; index < accessible->childCount(); ++index) {
        QObject *object = accessible->child(index)->object();
        names << (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                                 : object->objectName());
    }
    return names;
}

} // namespace

void TestScrollAreaAccessible::initTestCase()
{
    ScrollAreaAccessible::install();
}

void TestScrollAreaAccessible::theChildrenFollowTheBars_data()
{
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QStringList>("children");
    const QString viewport = QStringLiteral("qt_scrollarea_viewport");
    const QString horizontal = QStringLiteral("qt_scrollarea_hcontainer");
    const QString vertical = QStringLiteral("qt_scrollarea_vcontainer");
    QTest::newRow("fits") << QSize(100, 100) << QStringList{viewport};
    QTest::newRow("tall") << QSize(100, 2000) << QStringList{viewport, vertical};
    QTest::newRow("wide") << QSize(2000, 100) << QStringList{viewport, horizontal};
    QTest::newRow("both") << QSize(2000, 2000) << QStringList{viewport, horizontal, vertical};
}

void TestScrollAreaAccessible::theChildrenFollowTheBars()
{
    QFETCH(QSize, content);
    QFETCH(QStringList, children);
    Area area;
    QVERIFY(QTest::qWaitForWindowExposed(&area.window));
    // A screen reader counted the children while both bars showed...
    area.resizeContent(QSize(2000, 2000));
    QAccessibleInterface *accessible = area.accessible();
    QCOMPARE(accessible->role(), QAccessible::Client);
    const int counted = accessible->childCount();
    QCOMPARE(counted, 3);

    // ...and asks for each of them after the content changed.
    area.resizeContent(content);
    QCOMPARE(childNames(accessible), children);
    for (int index = 0; index < counted; ++index) {
        QAccessibleInterface *child = accessible->child(index);
        if (index < children.size()) {
            QVERIFY(child);
            QCOMPARE(accessible->indexOfChild(child), index);
            QCOMPARE(child->parent()->object(), area.area);
            const QRect rect = child->rect();
            QCOMPARE(accessible->childAt(rect.center().x(), rect.center().y()), child);
        } else {
            QCOMPARE(child, nullptr);
        }
    }
    QCOMPARE(accessible->child(-1), nullptr);
    // A hidden area has nothing at any point.
    const QPoint centre = accessible->rect().center();
    area.area->hide();
    QCOMPARE(accessible->childAt(centre.x(), centre.y()), nullptr);
}

void TestScrollAreaAccessible::itemViewsAndEditorsKeepTheirOwnInterfaces()
{
    // Only the plain scroll areas change hands: a text editor still offers its text.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *area = new QScrollArea(&window);
    auto *editor = new QTextEdit(QStringLiteral("https://pay.example/p/1"), &window);
    layout->addWidget(area);
    layout->addWidget(editor);
    window.show();
    QVERIFY(dynamic_cast<ScrollAreaAccessible *>(QAccessible::queryAccessibleInterface(area)));
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(editor);
    QVERIFY(!dynamic_cast<ScrollAreaAccessible *>(text));
    QVERIFY(text->textInterface());
    QCOMPARE(text->textInterface()->text(0, 5), QStringLiteral("https"));
}

QTEST_MAIN(TestScrollAreaAccessible)
#include "tst_scroll_area_accessible.moc"
