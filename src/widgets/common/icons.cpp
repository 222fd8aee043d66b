/*
 * Turns an icon kind and a colour into something drawable. Both paint and icon ask resourcePath
 * for the SVG's resource path and pass it with the colour to SvgIconEngine, which either paints at
 * once or is wrapped in a QIcon. Because resourcePath also registers the resources on its first
 * call, code that needs an icon file must get its path there.
 */
#include "widgets/common/icons.h"

#include "widgets/common/svg_icon_engine.h"

// The resources of a static library are registered by hand; the first icon asked for does it.
static void registerIconResources()
{
    // The macro cannot be used inside a namespace, so this function has to stay at global scope,
    // outside the anonymous namespace below.
    Q_INIT_RESOURCE(icons);
}

namespace {

// The file of the icon set each kind is drawn from.
QLatin1String fileName(Icons::Kind kind)
{
    using Kind = Icons::Kind;
    // There is no default case, so a compiler that checks enum switches can report a new kind that
    // has no file name yet. Each name is a bare file stem; resourcePath adds the folder and the
    // extension.
    switch (kind) {
    case Kind::Person:
        return QLatin1String("person-fill");
    case Kind::Lock:
        return QLatin1String("lock-fill");
    case Kind::Shield:
        return QLatin1String("shield-fill-check");
    case Kind::Eye:
        return QLatin1String("eye");
    case Kind::EyeOff:
        return QLatin1String("eye-slash");
    case Kind::Message:
        return QLatin1String("chat-dots-fill");
    case Kind::Heart:
        return QLatin1String("heart-fill");
    case Kind::Speed:
        return QLatin1String("speedometer2");
    case Kind::Support:
        return QLatin1String("headset");
    case Kind::Check:
        return QLatin1String("check-lg");
    case Kind::CheckCircle:
        return QLatin1String("check-circle");
    // The filled and outlined marks are separate files: Error takes the one with the -fill suffix,
    // ErrorOutline the one without it.
    case Kind::Error:
        return QLatin1String("exclamation-circle-fill");
    case Kind::ErrorOutline:
        return QLatin1String("exclamation-circle");
    case Kind::Warning:
        return QLatin1String("exclamation-triangle");
    case Kind::Info:
        return QLatin1String("info-circle");
    case Kind::Help:
        return QLatin1String("question-circle");
    case Kind::Pending:
        return QLatin1String("three-dots");
    case Kind::Timer:
        return QLatin1String("stopwatch");
    case Kind::Hourglass:
        return QLatin1String("hourglass-split");
    case Kind::TimeUp:
        return QLatin1String("hourglass-bottom");
    case Kind::Clock:
        return QLatin1String("clock");
    case Kind::History:
        return QLatin1String("clock-history");
    case Kind::Close:
        return QLatin1String("x-lg");
    case Kind::Refresh:
        return QLatin1String("arrow-clockwise");
    case Kind::Search:
        return QLatin1String("search");
    case Kind::Copy:
        return QLatin1String("files");
    case Kind::Clipboard:
        return QLatin1String("clipboard");
    case Kind::Delete:
        return QLatin1String("trash3");
    case Kind::Blacklist:
        return QLatin1String("slash-circle");
    case Kind::Filter:
        return QLatin1String("funnel");
    case Kind::Options:
        return QLatin1String("sliders");
    case Kind::Plus:
        return QLatin1String("plus-lg");
    case Kind::Upload:
        return QLatin1String("upload");
    case Kind::Download:
        return QLatin1String("download");
    case Kind::Update:
        return QLatin1String("arrow-up-circle");
    case Kind::Play:
        return QLatin1String("play-fill");
    case Kind::Pause:
        return QLatin1String("pause-fill");
    case Kind::Exit:
        return QLatin1String("box-arrow-right");
    case Kind::Link:
        return QLatin1String("link-45deg");
    case Kind::ExternalLink:
        return QLatin1String("box-arrow-up-right");
    case Kind::Phone:
        return QLatin1String("phone");
    case Kind::Inbox:
        return QLatin1String("inbox");
    case Kind::Receipt:
        return QLatin1String("receipt");
    case Kind::Wallet:
        return QLatin1String("wallet2");
    case Kind::CreditCard:
        return QLatin1String("credit-card");
    case Kind::Calendar:
        return QLatin1String("calendar3");
    case Kind::List:
        return QLatin1String("list-ul");
    case Kind::Image:
        return QLatin1String("image");
    case Kind::BrokenImage:
        return QLatin1String("file-earmark-break");
    case Kind::Back:
        return QLatin1String("arrow-left");
    case Kind::ChevronLeft:
        return QLatin1String("chevron-left");
    case Kind::ChevronRight:
        return QLatin1String("chevron-right");
    case Kind::ChevronUp:
        return QLatin1String("chevron-up");
    case Kind::ChevronDown:
        return QLatin1String("chevron-down");
    case Kind::Minimize:
        return QLatin1String("dash-lg");
    case Kind::Maximize:
        return QLatin1String("fullscreen");
    case Kind::Restore:
        return QLatin1String("fullscreen-exit");
    }
    // Reached only by a value outside the enum, such as one cast from an integer; the empty name
    // then makes resourcePath return ":/icons/.svg".
    return {};
}

} // namespace

// For example, Kind::Shield gives ":/icons/shield-fill-check.svg".
QString Icons::resourcePath(Kind kind)
{
    // A function-local static is initialised once, even with several threads calling, so the
    // registration runs on the first call and is skipped afterwards. The comma expression gives
    // the void call a value to store.
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered)
    return QStringLiteral(":/icons/") + fileName(kind) + QStringLiteral(".svg");
}

void Icons::paint(QPainter *painter, Kind kind, const QRectF &rect, const QColor &color)
{
    SvgIconEngine::paintFile(painter, resourcePath(kind), rect, color);
}

QIcon Icons::icon(Kind kind, const QColor &color)
{
    // QIcon takes ownership of the engine, so it must not be deleted here or kept for another use.
    return QIcon(new SvgIconEngine(resourcePath(kind), color));
}
