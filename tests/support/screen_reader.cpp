/*
 * Attaches in-process readers to Qt's accessibility through one update handler shared by the whole
 * process. The first reader installs the handler and switches the platform's accessibility on; the
 * last one to go puts both back. An event passes from handleEvent() to take(), which reads its
 * object and queues the id for askAboutRemembered(), while a timer drives walk() alongside. Both
 * routes end in readOne(); only the recursive read() checks children and reports to fault().
 */
#include "screen_reader.h"

#include <QAccessibleInterface>
#include <QApplication>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <algorithm>
#include <utility>

namespace {

// Shared by all readers. previousHandler and wasActive hold what the first reader found, and mean
// something only while readers is not empty.
struct Attached
{
    QList<ScreenReader *> readers;
    QAccessible::UpdateHandler previousHandler = nullptr;
    bool wasActive = false;
    // Faults end the program (a reader attached to a whole test program has no test to fail).
    bool faultsAreFatal = false;
};

Attached &attached()
{
    static Attached state;
    return state;
}

void setPlatformActive(bool active)
{
    // Without a platform integration, or with one that offers no accessibility, nothing is
    // switched.
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(active);
}

} // namespace

ScreenReader::ScreenReader(QWidget *window, QObject *parent)
    : QObject(parent)
    , _watchesAll(!window)
    , _window(window)
{
    Attached &state = attached();
    // The earlier state has to be read before setPlatformActive(true) below, or the destructor
    // would restore the reader's own setting.
    if (state.readers.isEmpty()) {
        state.wasActive = QAccessible::isActive();
        state.previousHandler = QAccessible::installUpdateHandler(&ScreenReader::handleEvent);
        // Widgets describe their changes only while assistive technology is attached, and Qt hands
        // them on only while the platform's accessibility is on: what the bridge does when a screen
        // reader starts.
        setPlatformActive(true);
    }
    state.readers << this;
    // A screen reader walks the tree every so often on its own.
    auto *walker = new QTimer(this);
    // An interval of 0 fires whenever the event loop has worked off its pending events, so a walk
    // comes between steps of a test that let the loop run.
    walker->setInterval(0);
    connect(walker, &QTimer::timeout, this, &ScreenReader::walk);
    walker->start();
}

ScreenReader::~ScreenReader()
{
    Attached &state = attached();
    state.readers.removeOne(this);
    // Readers may go in any order: the handler stays until the list is empty.
    if (state.readers.isEmpty()) {
        QAccessible::installUpdateHandler(state.previousHandler);
        setPlatformActive(state.wasActive);
    }
}

// Static because Qt's update handler is a plain function pointer; the readers get the event in the
// order they were attached.
void ScreenReader::handleEvent(QAccessibleEvent *event)
{
    const QList<ScreenReader *> readers = attached().readers;
    for (ScreenReader *reader : readers)
        reader->take(event);
}

void ScreenReader::take(QAccessibleEvent *event)
{
    // The bridge reads the event's object while it forwards the event.
    QAccessibleInterface *accessible = event->accessibleInterface();
    // An event without a usable interface is dropped whole: it is not counted, announced or
    // remembered.
    if (!accessible || !accessible->isValid())
        return;
    readOne(accessible);
    if (event->type() == QAccessible::Alert)
        _alerts << accessible->text(QAccessible::Name);
    // The screen reader asks about it afterwards, by the id the event carried.
    _remembered << QAccessible::uniqueId(accessible);
    askLater();
}

void ScreenReader::askLater()
{
    // Events that arrive before the timer fires share one round: three events give three ids but a
    // single call of askAboutRemembered().
    if (_asked)
        return;
    _asked = true;
    QTimer::singleShot(0, this, &ScreenReader::askAboutRemembered);
}

void ScreenReader::askAboutRemembered()
{
    // Flag and list are cleared before anything is read, so an event set off by the reading starts
    // a new round instead of changing the list being looped over.
    _asked = false;
    const QList<QAccessible::Id> ids = std::exchange(_remembered, {});
    for (QAccessible::Id id : ids) {
        // An object gone meanwhile has no interface any more: the question is answered with an error.
        QAccessibleInterface *accessible = QAccessible::accessibleInterface(id);
        if (accessible && accessible->isValid()) {
            readOne(accessible);
            if (QAccessibleInterface *parent = accessible->parent())
                readOne(parent);
        }
    }
}

void ScreenReader::walk()
{
    if (_watchesAll) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            if (window->isVisible())
                read(QAccessible::queryAccessibleInterface(window), 0);
        return;
    }
    // A deleted window leaves the QPointer null and the walk does nothing. _watchesAll is kept
    // separately so that this is not mistaken for a reader made without a window.
    if (_window && _window->isVisible())
        read(QAccessible::queryAccessibleInterface(_window), 0);
}

void ScreenReader::fault(const QString &text)
{
    // Recorded before qFatal() ends the program. Nothing removes duplicates, so a child that stays
    // at a wrong index is listed again by every walk.
    _faults << text;
    if (attached().faultsAreFatal)
        qFatal("ScreenReader: %s", qPrintable(text));
}

void ScreenReader::read(QAccessibleInterface *accessible, int depth)
{
    // The window is depth 0 and objects down to depth 64 are read; the limit ends the recursion if
    // a tree leads back into itself.
    if (!accessible || !accessible->isValid() || depth > 64)
        return;
    readOne(accessible);
    const QAccessible::Id id = QAccessible::uniqueId(accessible);
    const int count = accessible->childCount();
    // Stores the present count and yields the previous one, 0 on a first visit. After a drop from
    // 5 to 3, indexes 0 to 2 are read and 3 and 4 must give nothing; the next walk starts from 3
    // and no longer asks for them.
    const int known = std::exchange(_childCounts[id], count);
    for (int index = 0; index < std::max(count, known); ++index) {
        QAccessibleInterface *child = accessible->child(index);
        if (index >= count) {
            if (child)
                fault(QStringLiteral("%1 answers for child %2 of %3").arg(describe(accessible)).arg(index).arg(count));
            continue;
        }
        // Item views number their cells and headers each their own way.
        if (child && !accessible->tableInterface() && accessible->indexOfChild(child) != index)
            fault(QStringLiteral("child %1 of %2 is not at its index").arg(index).arg(describe(accessible)));
        read(child, depth + 1);
    }
}

QString ScreenReader::describe(QAccessibleInterface *accessible)
{
    QObject *object = accessible->object();
    return QStringLiteral("%1 \"%2\"")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("(no object)"),
             accessible->text(QAccessible::Name));
}

void ScreenReader::readOne(QAccessibleInterface *accessible)
{
    // Counts readings, not distinct objects: one read by an event, a later question and a walk
    // adds three.
    ++_objectsRead;
    for (QAccessible::Text text : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        (void)accessible->text(text);
    (void)accessible->role();
    (void)accessible->state();
    (void)accessible->rect();
    (void)accessible->focusChild();
    (void)accessible->parent();
    const auto relations = accessible->relations();
    for (const auto &relation : relations)
        if (relation.first && relation.first->isValid())
            (void)relation.first->text(QAccessible::Name);
    if (QAccessibleActionInterface *actions = accessible->actionInterface())
        for (const QString &name : actions->actionNames())
            (void)actions->localizedActionDescription(name);
    if (QAccessibleTextInterface *text = accessible->textInterface())
        (void)text->text(0, text->characterCount());
    if (QAccessibleValueInterface *value = accessible->valueInterface())
        (void)value->currentValue();
}

namespace ScreenReaders {

void attachIfAsked()
{
    if (qEnvironmentVariable("VELMORA_SCREEN_READER") != QLatin1String("1") ||
        !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Set before the reader exists, so its first fault is already fatal. The application owns the
    // reader and deletes it with its other children.
    attached().faultsAreFatal = true;
    new ScreenReader(nullptr, QCoreApplication::instance());
}

} // namespace ScreenReaders
