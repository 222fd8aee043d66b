#pragma once

class MyApp;
class QWidget;

// For the start-up benchmark only, when VELMORA_BENCH_REPORT is set: prints on the console when
// the window was exposed and painted and when the login and home screens are ready, and signs in
// by itself when VELMORA_BENCH_ACCOUNT, VELMORA_BENCH_PASSWORD and VELMORA_BENCH_CAPTCHA are set
// (VELMORA_BENCH_SIGN_IN_DELAY_MS after the captcha has loaded). Install it before the start-up
// runs. Only builds configured with VELMORA_BENCH_HOOK (the benchmark's) have it; elsewhere
// install() does nothing.
class StartupBenchHook
{
public:
    static void install(QWidget *window, MyApp *app);
    // Reports that a step of the start-up has ended ("velmora-bench step-<name> <ns>"), from the
    // first line of main() on; does nothing unless VELMORA_BENCH_REPORT is set.
    static void mark(const char *step);
};
