/*
 * Builds the icon buttons and the paging bar used around the recharge records. The bar keeps no
 * page number of its own: a click on an arrow only emits a request signal, and the text and arrows
 * change when the owner calls setPage with the outcome. Until the first such call the text is
 * empty and both arrows are enabled. The two arrows come from the same helper that other code can
 * call for a matching button.
 */
#include "screens/recharge/recharge_pager_bar.h"

#include "utils/theme.h"
#include "widgets/common/surface_panel.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QToolButton *rechargeIconButton(Icons::Kind kind, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(Icons::icon(kind, Theme::rechargeIconButtonIcon));
    const int iconPx = Theme::rechargeIconButtonIconPx;
    button->setIconSize(QSize(iconPx, iconPx));
    button->setFixedSize(Theme::rechargeIconButtonSize, Theme::rechargeIconButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    // The first arg call fills %1 with the radius, then the three-string call fills %2 to %4 in a
    // single pass, so the order of the colours must follow the order of the markers. The focus
    // border is drawn inside the fixed size, so gaining focus does not move the neighbours.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                                         "QToolButton:hover:enabled { background: %2; }"
                                         "QToolButton:pressed { background: %3; }"
                                         "QToolButton:focus { border: 2px solid %4; }")
                              .arg(Theme::rechargeIconButtonRadius)
                              .arg(Theme::rechargeIconButtonHover.name(), Theme::border.name(),
                                   Theme::focusRing.name()));
    return button;
}

RechargePagerBar::RechargePagerBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rechargePagination"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(SurfacePanel::divider(Theme::rechargeDivider, this));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, Theme::rechargePagerVertical, 0, Theme::rechargePagerVertical);
    row->setSpacing(Theme::rechargePagerSpacing);
    // This stretch and its twin after the next arrow share the spare width equally, which keeps
    // the group centred as the text changes length.
    row->addStretch(1);
    _previous = rechargeIconButton(Icons::Kind::ChevronLeft, QStringLiteral("上一页"), this);
    _text = TextLabel::create(QString(), Theme::rechargePagerPx, Theme::textBody, this);
    _text->setObjectName(QStringLiteral("rechargePageText"));
    _next = rechargeIconButton(Icons::Kind::ChevronRight, QStringLiteral("下一页"), this);
    row->addWidget(_previous);
    row->addWidget(_text);
    row->addWidget(_next);
    row->addStretch(1);
    column->addLayout(row);

    connect(_previous, &QAbstractButton::clicked, this, &RechargePagerBar::previousRequested);
    connect(_next, &QAbstractButton::clicked, this, &RechargePagerBar::nextRequested);
}

void RechargePagerBar::setPage(int current, int total)
{
    _text->setText(QStringLiteral("第 %1 页，共 %2 页").arg(current).arg(total));
    // Page numbers start at 1. With setPage(1, 3) only the next arrow is enabled, with (3, 3) only
    // the previous one, and with (1, 1) or (1, 0) neither.
    _previous->setEnabled(current >= 2);
    _next->setEnabled(current < total);
}

QString RechargePagerBar::pageText() const
{
    return _text->text();
}
