/*
 * Asks the C library to give freed heap memory back, at once or after a quiet spell timed by one
 * shared timer.
 */
#include "platform/heap_trim.h"

#include "utils/clock.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int releaseCount = 0;

} // namespace

bool HeapTrim::releaseFreedMemory()
{
    ++releaseCount;
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

void HeapTrim::releaseFreedMemorySoon()
{
    // Owned by the application; once that deletes it, this turns null instead of dangling.
    static QPointer<ClockTimer> timer;
    if (!timer) {
        if (!QCoreApplication::instance())
            return;
        timer = new ClockTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &ClockTimer::timeout, [] { releaseFreedMemory(); });
    }
    timer->start(settleDelay);
}

int HeapTrim::releases()
{
    return releaseCount;
}
