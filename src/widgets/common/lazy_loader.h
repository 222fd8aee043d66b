#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

// Runs a page's first load after the page's first frame has been drawn.
class LazyLoader
{
public:
    using Task = std::function<QCoro::Task<>()>;

    // Returns at once. Once the work now under way on the user-interface thread is done, task is
    // registered for the end of the next frame and then run and awaited; tasks run in the order
    // queued. A failure of the task is printed on the plain console as "LazyLoader task failed: "
    // and its text, and goes no further. The task runs even when its page has closed meanwhile,
    // so it must guard what it touches.
    static void delayedLoad(Task task);
};
