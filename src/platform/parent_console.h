#pragma once

// The application log of a development build on Windows. The client is a GUI-subsystem program
// there, which Windows starts without a console: started from a console, its standard output and
// error would lead nowhere. attach() connects them to the console of the process that started it
// (the prompt it was typed at) when they lead nowhere else (a file or a pipe it was handed keeps
// them), and shows the log's UTF-8 there until the client ends (the console's code page is put
// back then). Its lines appear after the prompt, which does not wait for a GUI program to end.
// Release builds print no log and keep no console; elsewhere nothing is needed and nothing is done.
class ParentConsole
{
public:
    // First thing in main(): before anything prints, since Qt decides at its first message
    // whether there is a console to write to.
    static void attach();
};
