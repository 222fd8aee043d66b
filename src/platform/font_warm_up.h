#pragma once

#include <memory>

// The system's font configuration, loaded on a thread of its own while the toolkit connects to the
// display. Where the fonts are found through fontconfig (Linux and other X11 systems) the first font
// lookup loads it, parsing the configuration files and reading the caches of every font folder:
// milliseconds on the window's thread before the first frame, which nothing else needs that thread
// for while QApplication is being made. Elsewhere (Windows) it does nothing.
//
//     FontWarmUp fonts;          // first thing in main()
//     QApplication application(argc, argv);
//     fonts.wait();              // before the first font is looked up
class FontWarmUp
{
public:
    // Starts loading.
    FontWarmUp();
    // Waits for the load, if wait() has not.
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Returns once the configuration is loaded: a lookup meanwhile would load it a second time.
    void wait();

private:
    struct Loader;
    std::unique_ptr<Loader> _loader;
};
