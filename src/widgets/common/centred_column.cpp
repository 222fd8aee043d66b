/*
 * Builds a column whose equal stretches above and below keep the given widgets vertically centred,
 * and makes those widgets children of the returned view.
 */
#include "widgets/common/centred_column.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *CentredColumn::create(std::initializer_list<QWidget *> widgets, QWidget *parent, int spacing,
                               std::optional<QMargins> margins)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    if (margins)
        layout->setContentsMargins(*margins);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget *widget : widgets) {
        widget->setParent(view);
        auto *label = qobject_cast<QLabel *>(widget);
        // An aligned item gets no more than its preferred width, so a wrapping label is added
        // without alignment to fill the column.
        layout->addWidget(widget, 0, label && label->wordWrap() ? Qt::Alignment() : Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return view;
}
