// Linked into every test program: ./dev test --busy attaches a screen reader to each.
#include "screen_reader.h"

#include <QCoreApplication>

namespace {

void attachOnceStarted()
{
    // Startup functions run inside the application's constructor: whether it is a QApplication is
    // known once it has been built.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &ScreenReaders::attachIfAsked, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(attachOnceStarted)
