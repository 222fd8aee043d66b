#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// Stands in for a screen reader attached to the client, in process: it takes every accessibility
// event the client sends, and answers it the way a screen reader does. Each event's object is
// read at once (as the platform bridge does when it forwards the event) and again later, from the
// event loop, by its accessible id (as the screen reader's questions come back over the
// accessibility bus while the client goes on). Between events it walks the whole tree of the
// window it watches (of every shown window without one): names, roles, states, relations, focus
// and actions of every object.
//
// A screen reader learns how many children an object has and asks for them one by one in later
// requests: by then some may be gone. So every object is asked for as many children as it had
// when last read, and a child asked for beyond the present count must be answered with nothing
// (faults() lists any other answer).
//
// Whatever it reads goes through Qt's accessibility interfaces, so an interface, a relation or an
// event that names a widget already deleted is read as the bridge would read it: under the
// sanitizer build that is a use after free at the place that keeps the pointer.
//
// Several may be attached at once; each sees every event.
class ScreenReader : public QObject
{
public:
    explicit ScreenReader(QWidget *window = nullptr, QObject *parent = nullptr);
    ~ScreenReader() override;

    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    // Objects read so far (events and walks together).
    int objectsRead() const { return _objectsRead; }
    // The names of the alerts announced, in order.
    const QStringList &alerts() const { return _alerts; }
    // Answers no screen reader can use: a child beyond the count that is not nothing, a child not
    // at its index.
    const QStringList &faults() const { return _faults; }

    // Reads the whole tree now.
    void walk();

private:
    static void handleEvent(QAccessibleEvent *event);
    void take(QAccessibleEvent *event);
    void askLater();
    void askAboutRemembered();
    void read(QAccessibleInterface *accessible, int depth);
    void readOne(QAccessibleInterface *accessible);
    void fault(const QString &text);
    static QString describe(QAccessibleInterface *accessible);

    bool _watchesAll = false;
    QPointer<QWidget> _window;
    QList<QAccessible::Id> _remembered;
    QHash<QAccessible::Id, int> _childCounts;
    QStringList _alerts;
    QStringList _faults;
    int _objectsRead = 0;
    bool _asked = false;
};

namespace ScreenReaders {
// With VELMORA_SCREEN_READER=1 in the environment, a test program has a screen reader attached to
// all its windows from the start (./dev test --busy): a fault it finds ends the program.
void attachIfAsked();
} // namespace ScreenReaders
