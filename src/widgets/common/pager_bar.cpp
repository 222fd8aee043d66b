/*
 * Lays out two arrow buttons around a text label, with an optional divider above them. A click is
 * only passed on as the bar's own signal and changes nothing here: the owner reacts to it and
 * calls setPage, which rewrites the text and switches the arrows. Until the first setPage call the
 * text is empty.
 */
#include "widgets/common/pager_bar.h"

#include "widgets/common/common_style.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PagerBar::PagerBar(const Options &options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(options.objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (options.dividerAbove)
        column->addWidget(SurfacePanel::divider(Theme::pagerDivider, this));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(options.rowMargins);
    row->setSpacing(options.spacing);
    row->addStretch(1);
    _previous = IconToolButton::create(Icons::Kind::ChevronLeft, tr("上一页"), this, options.buttonStyle);
    _text = TextLabel::create(QString(), options.textPx, Theme::pagerText, this);
    _text->setTextFormat(Qt::PlainText);
    _text->setObjectName(options.textObjectName);
    _next = IconToolButton::create(Icons::Kind::ChevronRight, tr("下一页"), this, options.buttonStyle);
    row->addWidget(_previous);
    row->addWidget(_text);
    row->addWidget(_next);
    row->addStretch(1);
    column->addLayout(row);

    connect(_previous, &QAbstractButton::clicked, this, &PagerBar::previousRequested);
    connect(_next, &QAbstractButton::clicked, this, &PagerBar::nextRequested);
}

void PagerBar::setPage(int current, int total)
{
    _text->setText(tr("第 %1 页，共 %2 页").arg(current).arg(total));
    // On page 1 of 3 only the next arrow works, on page 3 of 3 only the previous one; page 1 of 1
    // turns both off.
    _previous->setEnabled(current > 1);
    _next->setEnabled(current < total);
}

QString PagerBar::pageText() const
{
    return _text->text();
}
