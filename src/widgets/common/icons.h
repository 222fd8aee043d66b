#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Small vector icons drawn with QPainter paths on a 24 x 24 grid, so they stay sharp at every
// size and device pixel ratio without image files.
class Icons
{
public:
    enum class Kind {
        Person,
        Lock,
        Shield,
        Eye,
        EyeOff,  // the eye struck through
        Message, // speech bubble
        Close,   // cross
        Refresh,
        BrokenImage,
        Error,
        Check,
        Heart,
    };

    // Paints the icon into rect (kept square and centred) in color.
    static void paint(QPainter *painter, Kind kind, const QRectF &rect, const QColor &color);
    // An icon for buttons and labels; the disabled mode is drawn paler.
    static QIcon icon(Kind kind, const QColor &color);
};
