#pragma once

#include <QMargins>

#include <initializer_list>
#include <optional>

class QWidget;

// A view of one centred column (stretch, the widgets, stretch), as the pages show their loading,
// error and empty states. Wrapping texts take the whole width and centre their lines; the other
// widgets sit in the middle. Without margins the layout keeps the style's.
namespace CentredColumn {
QWidget *create(std::initializer_list<QWidget *> widgets, QWidget *parent, int spacing,
                std::optional<QMargins> margins = std::nullopt);
} // namespace CentredColumn
