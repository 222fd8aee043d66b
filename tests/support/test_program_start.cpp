// Linked into every test program: what each program needs before its first test.
#include "screen_reader.h"
#include "services/waiting_numbers_record.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

void startTestProgram()
{
    // The records of waiting numbers a signed-in home screen keeps go to a folder of the
    // program's own, never into the user's application data (removed when the program ends).
    static QTemporaryDir records;
    WaitingNumbersRecord::setDefaultDirectory(records.path());
    // ./dev test --busy attaches a screen reader. Startup functions run inside the application's
    // constructor: whether it is a QApplication is known once it has been built.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &ScreenReaders::attachIfAsked, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startTestProgram)
