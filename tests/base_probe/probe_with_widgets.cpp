// velmora_base's objects and one call into Qt Widgets, linked like the probe: it must not link,
// or the probe would let a base file that calls into Qt Widgets through as well.
#include <QWidget>

void velmoraBaseProbeWithWidgets()
{
    QWidget widget;
    widget.show();
}
