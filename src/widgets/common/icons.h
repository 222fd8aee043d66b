#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;

// The client's icons: single-colour SVG files of Bootstrap Icons (assets/icons, built in as
// resources), tinted in the colour asked for and rendered for the exact size and device pixel
// ratio they are shown at.
class Icons
{
    Q_GADGET

public:
    enum class Kind {
        // People and sign-in
        Person,
        Lock,
        Shield, // a shield with a tick
        Eye,
        EyeOff,  // the eye struck through
        Message, // speech bubble with dots
        Heart,
        Speed,   // a speed gauge
        Support, // a headset
        // Status
        Check,
        CheckCircle,
        Error,        // exclamation mark in a filled circle
        ErrorOutline, // exclamation mark in a circle
        Warning,      // exclamation mark in a triangle
        Info,
        Help,    // question mark in a circle
        Pending, // three dots
        Timer,   // a stopwatch
        Hourglass,
        TimeUp, // the hourglass run out
        Clock,
        History,
        // Actions
        Close, // cross
        Refresh,
        Search,
        Copy,
        Clipboard,
        Delete,    // a bin; also releasing a number
        Blacklist, // a circle struck through
        Filter,
        Options, // sliders
        Plus,
        Upload,
        Download,
        Update, // an arrow up in a circle
        Play,
        Pause,
        Exit, // an arrow out of a box
        Link,
        ExternalLink,
        // Things
        Phone,
        Inbox,
        Receipt,
        Wallet,
        CreditCard,
        Calendar,
        List,
        Image,
        BrokenImage, // a torn page
        // Navigation
        Back, // arrow to the left
        ChevronLeft,
        ChevronRight,
        ChevronUp,
        ChevronDown,
        // Window controls
        Minimize,
        Maximize,
        Restore,
    };
    Q_ENUM(Kind)

    // Paints the icon into rect (kept square and centred) in color.
    static void paint(QPainter *painter, Kind kind, const QRectF &rect, const QColor &color);
    // An icon for buttons and labels; the disabled mode is drawn paler.
    static QIcon icon(Kind kind, const QColor &color);
    // The SVG resource the kind is drawn from.
    static QString resourcePath(Kind kind);
};
