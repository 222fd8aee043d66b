#pragma once

#include <QString>

#include <functional>

// The plain console channel: prints in every build, development or release.
class PlainConsole
{
public:
    using Output = std::function<void(const QString &)>;

    static void print(const QString &line);
    // Replaces where lines go (standard output by default); returns the previous output.
    static Output setOutput(Output output);
};
