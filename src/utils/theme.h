#pragma once

#include <QColor>
#include <QSize>

#include <chrono>

// Every colour, size and duration of the client's look, in one place.
namespace Theme {

using namespace std::chrono_literals;

// Colours
inline const QColor brand{0x63, 0x66, 0xF1};          // #6366F1
inline const QColor brandEnd{0x8B, 0x5C, 0xF6};       // #8B5CF6
inline const QColor error{0xEF, 0x44, 0x44};          // #EF4444
inline const QColor windowBackground{0xFA, 0xFA, 0xFA}; // #FAFAFA
inline const QColor border{0xE5, 0xE7, 0xEB};         // #E5E7EB
inline const QColor textGrey{0x6B, 0x72, 0x80};       // #6B7280
inline const QColor disabledGrey{0x9C, 0xA3, 0xAF};   // #9CA3AF
inline const QColor titleText{0x1F, 0x29, 0x37};      // #1F2937

// Typography
inline constexpr const char *fontFamily = "Microsoft YaHei";
inline constexpr int appBarTitlePx = 18;

// Shapes
inline constexpr int cardRadius = 12;
inline constexpr int buttonRadius = 12;
inline constexpr int cardElevation = 2;

// Window
inline constexpr QSize loginWindowSize{930, 600};
inline constexpr QSize loginWindowMinimum{800, 550};
inline constexpr QSize homeWindowSize{1200, 800};
inline constexpr QSize homeWindowMinimum{900, 600};

} // namespace Theme

// Message strips
namespace Theme {
inline const QColor stripSuccess{0x10, 0xB9, 0x81}; // green
inline const QColor stripWarning{0xF5, 0x9E, 0x0B}; // amber
inline const QColor stripNotice{0xF9, 0x73, 0x16};  // orange
inline constexpr int stripMargin = 20;
inline constexpr int stripRadius = 10;
inline constexpr auto stripDefaultDuration = 4000ms;
} // namespace Theme
