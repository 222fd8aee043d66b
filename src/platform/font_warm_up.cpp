#include "platform/font_warm_up.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <fontconfig/fontconfig.h>

#include <thread>

struct FontWarmUp::Loader
{
    // FcInit() makes the configuration that every later lookup uses (Qt's font database calls it
    // again, and finds it made). fontconfig may be used from any thread.
    std::thread thread{[] { FcInit(); }};
};

FontWarmUp::FontWarmUp()
    : _loader(std::make_unique<Loader>())
{}

void FontWarmUp::wait()
{
    if (_loader && _loader->thread.joinable())
        _loader->thread.join();
}
#else
struct FontWarmUp::Loader
{};

FontWarmUp::FontWarmUp() = default;

void FontWarmUp::wait() {}
#endif

FontWarmUp::~FontWarmUp()
{
    wait();
}
