#pragma once

#include "utils/style_types.h"

#include <QColor>
#include <QSize>

#include <chrono>

// The roles of the client's look: colours, corner radii, durations, type and window sizes. Each
// feature keeps its own values, written in these roles, in a style header beside its code
// (widgets/common/common_style.h for the shared controls, screens/<folder>/<name>_style.h for a
// screen); a value that two screens share is a role here or lives with the shared controls.
namespace Theme {

using namespace std::chrono_literals;

// Colours by role. Controls use these; a control has a name of its own in its style header only
// where it truly differs (or as an alias that says which role it uses).
inline const QColor brand{0x63, 0x66, 0xF1};       // #6366F1, the brand colour
inline const QColor brandEnd{0x8B, 0x5C, 0xF6};    // #8B5CF6, where brand gradients end
inline const QColor brandStrong{0x4F, 0x46, 0xE5}; // #4F46E5, a flat brand fill under white text
inline const QColor onBrand{0xFF, 0xFF, 0xFF};     // text and icons on brand, status and dark fills

inline const QColor text{0x1F, 0x29, 0x37};          // #1F2937, titles and entered text
inline const QColor textBody{0x37, 0x41, 0x51};      // #374151, labels and running text
inline const QColor textSecondary{0x6B, 0x72, 0x80}; // #6B7280, subtitles, inactive entries, icons
inline const QColor textMuted{0x9C, 0xA3, 0xAF};     // #9CA3AF, hints, placeholders, disabled
inline const QColor icon{0x4B, 0x55, 0x63};          // #4B5563, plain icons that must stand out

inline const QColor border{0xE5, 0xE7, 0xEB};       // #E5E7EB, boxes, dividers, inputs at rest
inline const QColor borderStrong{0xD1, 0xD5, 0xDB}; // #D1D5DB, check boxes, scroll handles

inline const QColor background{0xFA, 0xFA, 0xFA};    // #FAFAFA, behind the screens
inline const QColor surface{0xFF, 0xFF, 0xFF};       // cards, panels, inputs, bars
inline const QColor surfaceMuted{0xF9, 0xFA, 0xFB};  // #F9FAFB, boxes inside a panel
inline const QColor surfaceSubtle{0xF3, 0xF4, 0xF6}; // #F3F4F6, tracks, hovered plain controls

inline const QColor success{0x10, 0xB9, 0x81};   // #10B981, green
inline const QColor warning{0xF5, 0x9E, 0x0B};   // #F59E0B, amber
inline const QColor notice{0xF9, 0x73, 0x16};    // #F97316, orange
inline const QColor error{0xEF, 0x44, 0x44};     // #EF4444, red
inline const QColor errorSoft{0xFE, 0xE2, 0xE2}; // #FEE2E2, red tint behind a hovered close control

// Fills under white labels: the status colours darkened until white text on them reads (contrast
// of at least 3:1).
inline const QColor warningStrong{0xD9, 0x77, 0x06}; // #D97706
inline const QColor noticeStrong{0xEA, 0x58, 0x0C};  // #EA580C
inline const QColor errorStrong{0xDC, 0x26, 0x26};   // #DC2626
// The status colours as text on light surfaces, tints included (contrast of at least 4.5:1 on white).
inline const QColor successText{0x04, 0x78, 0x57}; // #047857
inline const QColor warningText{0xB4, 0x53, 0x09}; // #B45309
inline const QColor noticeText{0xC2, 0x41, 0x0C};  // #C2410C
inline const QColor &errorText = errorStrong;
// A light amber tint behind notes and reminders.
inline const QColor warningSurface{0xFF, 0xFB, 0xEB}; // #FFFBEB
inline const QColor warningBorder{0xFD, 0xE6, 0x8A};  // #FDE68A, the line around an amber-tinted box

inline const QColor scrim{0x00, 0x00, 0x00}; // dims the window behind dialogs, at scrimOpacity
inline constexpr double scrimOpacity = 0.5;
inline const QColor shadow{0x00, 0x00, 0x00, 0x05}; // one layer of a soft painted shadow

inline const QColor focusRing = brand; // keyboard focus around a control
inline constexpr double focusRingWidth = 2.0;

// Alpha of tints: a colour laid faintly over a surface.
inline constexpr double tintSubtle = 0.08; // hover
inline constexpr double tintStrong = 0.14; // pressed

// Older names of roles, kept for their callers.
inline const QColor &windowBackground = background;
inline const QColor &textGrey = textSecondary;
inline const QColor &titleText = text;

// Corner radii by role
inline constexpr int radiusSmall = 8;   // small controls, captcha box, pills
inline constexpr int radiusMedium = 10; // tabs, message strips, icon tiles
inline constexpr int radiusLarge = 12;  // buttons, inputs, boxes
inline constexpr int radiusPanel = 20;  // dialog panels
inline constexpr int radiusCard = 24;   // large cards

// Durations by role
inline constexpr auto durationPress = 80ms;        // press feedback
inline constexpr auto durationStateChange = 200ms; // hover, selection, focus looks
inline constexpr auto durationFade = 300ms;        // fading in, cross-fades
inline constexpr auto durationEmphasis = 600ms;    // an elastic entrance
inline constexpr auto durationSpin = 1000ms;       // one turn of a spinner
inline constexpr auto durationStrip = 4000ms;      // a message strip's default time on screen

// Typography
inline constexpr const char *fontFamily = "Microsoft YaHei";
// The title and the running text of the in-window dialogs.
inline const TextStyle dialogTitle{18, text, QFont::Bold};
inline const TextStyle dialogText{14, textBody};

// Shapes
inline constexpr int buttonRadius = radiusLarge;

// Window
inline constexpr QSize loginWindowSize{930, 600};
inline constexpr QSize loginWindowMinimum{800, 550};
inline constexpr QSize homeWindowSize{1200, 800};
inline constexpr QSize homeWindowMinimum{900, 600};

} // namespace Theme
