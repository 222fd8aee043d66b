/*
 * Writes lines to a replaceable output kept in one function-local static, which print() calls and
 * setOutput() swaps.
 */
#include "utils/plain_console.h"

#include <cstdio>

namespace {

void printToStdout(const QString &line)
{
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

PlainConsole::Output &currentOutput()
{
    static PlainConsole::Output output = printToStdout;
    return output;
}

} // namespace

void PlainConsole::print(const QString &line)
{
    currentOutput()(line);
}

PlainConsole::Output PlainConsole::setOutput(Output output)
{
    Output previous = std::move(currentOutput());
    // An empty output restores the stdout printer, because calling an empty std::function throws.
    currentOutput() = output ? std::move(output) : Output(printToStdout);
    return previous;
}
