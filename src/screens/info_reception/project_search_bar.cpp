/*
 * Builds a one-row search input whose two triggers are forwarded to one signal without arguments,
 * so a receiver has to call text() to learn what was typed.
 */
#include "screens/info_reception/project_search_bar.h"

#include "screens/info_reception/reception_style.h"
#include "utils/theme.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/icons.h"

#include <QHBoxLayout>
#include <QLineEdit>

ProjectSearchBar::ProjectSearchBar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Theme::receptionPanelPadding, 0, Theme::receptionPanelPadding, 0);
    layout->setSpacing(8);

    _field = new QLineEdit(this);
    _field->setPlaceholderText(QStringLiteral("按项目名称搜索..."));
    _field->setAccessibleName(QStringLiteral("按项目名称搜索"));
    _field->setFixedHeight(Theme::receptionSearchHeight);
    _field->addAction(Icons::icon(Icons::Kind::Search, Theme::textMuted), QLineEdit::LeadingPosition);
    // Each arg() call fills the lowest-numbered marker left: the border colour takes %1, the
    // radius %2, and the last call %3 to %5 together. The radius has its own call because the
    // overload with several arguments accepts only strings. Reordering the calls would put values
    // into the wrong properties.
    _field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: %2px; padding: 0 8px;"
                                         " background: %3; color: %4; font-size: 14px; }"
                                         "QLineEdit:focus { border: 1.5px solid %5; }")
                              .arg(Theme::border.name())
                              .arg(Theme::radiusSmall)
                              .arg(Theme::surface.name(), Theme::text.name(), Theme::brand.name()));
    connect(_field, &QLineEdit::returnPressed, this, &ProjectSearchBar::searchRequested);
    // Stretch 1 gives the field the width left over by the button, which is added without stretch.
    layout->addWidget(_field, 1);

    auto *search = new CustomButton(QStringLiteral("搜索"), ButtonType::primary, this);
    search->setButtonSize(ButtonSize::medium);
    // The signal is connected straight to a signal, which drops the checked flag of clicked().
    connect(search, &QAbstractButton::clicked, this, &ProjectSearchBar::searchRequested);
    layout->addWidget(search);
}

QString ProjectSearchBar::text() const
{
    // Returned as typed, with surrounding spaces kept; empty when nothing was entered, since the
    // placeholder is not part of the text.
    return _field->text();
}
