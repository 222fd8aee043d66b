#pragma once

class QHBoxLayout;
class QWidget;

// The number panel's switches for arriving codes, each a label and a switch remembered in the
// preferences: "到码通知" (desktop notifications while the window is in the background) and
// "到码自动复制" (every arriving code copied at once, off until turned on).
class CodeSwitches
{
public:
    static void addTo(QHBoxLayout *row, QWidget *parent);
};
