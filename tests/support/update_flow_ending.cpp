/*
 * Winds up running flows in a fixed order: the window goes first, then the manual clock jumps
 * ahead, and posted events are delivered after each step so waiting flows can resume. Only then
 * are clock and system seams replaced.
 */
#include "support/update_flow_ending.h"

#include "services/update_client.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QWidget>

using namespace std::chrono_literals;

namespace UpdateFlowEnding {

void endFlows(std::unique_ptr<QWidget> &window, std::unique_ptr<ManualClock> &clock)
{
    window.reset();
    QCoreApplication::sendPostedEvents();
    clock->advance(10s);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The global clock is switched back before the manual one is destroyed, so it never points at
    // a dead object.
    Clock::setInstance(nullptr);
    clock.reset();
    UpdateClient::resetSystem();
    UpdateClient::system().exit = [](int) {};
    UpdateClient::system().startDetached = [](const UpdaterLaunch &, QString *) { return false; };
}

} // namespace UpdateFlowEnding
