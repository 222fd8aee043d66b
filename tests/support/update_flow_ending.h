#pragma once

#include <memory>

class ManualClock;
class QWidget;

// The end of a test that ran update flows against its own window and clock.
namespace UpdateFlowEnding {

// Ends the flows still running, against the test's own stand-ins: those awaiting a dialog that
// closes with window, then those awaiting clock. Then the real clock is back and the update
// client's seams are reset, with exiting and starting a process doing nothing, so that nothing
// left over may end or start anything for real.
void endFlows(std::unique_ptr<QWidget> &window, std::unique_ptr<ManualClock> &clock);

} // namespace UpdateFlowEnding
