/*
 * Builds the brand side of the login screen as a column of labels over a background painted by
 * hand. The constructor makes all the content once, drawing the logo and feature icons into
 * pixmaps at the device pixel ratio read at that moment. Equal stretches above and below keep the
 * column vertically centred. paintEvent works from the current size, so the background follows a
 * resize without further code.
 */
#include "screens/auth/login_brand_panel.h"

#include "screens/auth/auth_style.h"
#include "utils/colors.h"
#include "utils/theme.h"
#include "widgets/common/gradient_text_label.h"
#include "widgets/common/icons.h"
#include "widgets/common/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A feature icon on its translucent rounded tile, all in one pixmap.
QPixmap featureTile(Icons::Kind kind, int tile, int icon, qreal ratio)
{
    // The pixmap holds tile times ratio real pixels, for example 72 by 72 for a tile of 36 at
    // ratio 2. Setting the ratio on it lets the drawing below keep using coordinates from 0 to 36.
    QPixmap pixmap(QSize(tile, tile) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so without this the corners outside the rounded tile
    // could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::loginGlassIcon);
    p.drawRoundedRect(QRectF(0, 0, tile, tile), Theme::radiusMedium, Theme::radiusMedium);
    // Centres the icon box, then draws 2 units inside it: a tile of 36 with an icon of 20 gives an
    // inset of 8, so the icon is painted at 10, 10 with a size of 16.
    const qreal inset = (tile - icon) / 2.0;
    Icons::paint(&p, kind, QRectF(inset + 2, inset + 2, icon - 4, icon - 4), Theme::onBrand);
    return pixmap;
}

} // namespace

LoginBrandPanel::LoginBrandPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginBrandPanel"));
    const qreal ratio = devicePixelRatioF();

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto *column = new QWidget(this);
    column->setMaximumWidth(Theme::loginBrandColumn);
    outer->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);

    // 1. The logo tile.
    auto *logo = new QLabel(column);
    logo->setAccessibleName(tr("Velmora 标志"));
    QPixmap tile(QSize(80, 80) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    {
        // The braces end this painter before the finished pixmap is handed to the label.
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(0, 0, 80, 80), Theme::radiusPanel, Theme::radiusPanel);
        p.fillPath(square, Theme::loginGlassFill);
        p.setPen(QPen(Theme::loginGlassBorder, 1));
        p.drawPath(square);
        Icons::paint(&p, Icons::Kind::Message, QRectF(20, 20, 40, 40), Theme::onBrand);
    }
    logo->setPixmap(tile);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(28);

    // 2. The title.
    auto *title = new GradientTextLabel(tr("Velmora 客户端"), Theme::onBrand, Theme::loginTitlePink, column);
    title->setObjectName(QStringLiteral("loginBrandTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(40);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(56);
    layout->addWidget(title);
    layout->addSpacing(12);

    // 3. The badge.
    QLabel *badge = TextLabel::create(tr("用户端"), 13, Theme::onBrand, column);
    // The first arg call fills %1 to %3 with colours; the second fills %4, the lowest marker left,
    // with the radius.
    badge->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: 600; padding: 4px 14px;"
                       "background: %2; border: 1px solid %3; border-radius: %4px;")
            .arg(Colors::css(Theme::onBrand), Colors::css(Theme::loginGlassFill), Colors::css(Theme::loginGlassBorder))
            .arg(Theme::radiusLarge));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    // 4. The tagline.
    QLabel *tagline = TextLabel::wrapped(tr("专业的语音/短信验证码服务平台\n为您的业务提供可靠的通信解决方案"), 16,
                                         Theme::loginTagline, column);
    tagline->setAlignment(Qt::AlignCenter);
    layout->addWidget(tagline);
    layout->addSpacing(36);

    // 5. The feature lines.
    const struct
    {
        Icons::Kind icon;
        QString text;
    } features[] = {{Icons::Kind::Speed, tr("高速稳定的短信发送")},
                    {Icons::Kind::Shield, tr("企业级安全保障")},
                    {Icons::Kind::Support, tr("7×24小时技术支持")}};
    auto *featureBox = new QWidget(column);
    auto *featureLayout = new QVBoxLayout(featureBox);
    featureLayout->setContentsMargins(0, 0, 0, 0);
    featureLayout->setSpacing(14);
    for (const auto &feature : features) {
        // The row starts without a parent; addLayout below gives it to featureLayout, which then
        // owns it.
        auto *row = new QHBoxLayout();
        row->setSpacing(12);
        auto *icon = new QLabel(featureBox);
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(featureTile(feature.icon, 36, 20, ratio));
        row->addWidget(icon);
        row->addWidget(TextLabel::create(feature.text, 15, Theme::onBrand, featureBox));
        // Takes up the spare width so that the icons of all rows line up on the left, while the
        // box as a whole is centred.
        row->addStretch(1);
        featureLayout->addLayout(row);
    }
    layout->addWidget(featureBox, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void LoginBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, Theme::loginGradientStart);
    gradient.setColorAt(1, Theme::loginGradientEnd);
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::loginCircleNear);
    // The centres move with the panel but the radii are fixed. On a panel of 1000 by 800 this
    // circle sits at 850, 96 with radius 150, so its top is cut off by the edge.
    painter.drawEllipse(QPointF(width() * 0.85, height() * 0.12), 150, 150);
    painter.setBrush(Theme::loginCircleFar);
    painter.drawEllipse(QPointF(width() * 0.1, height() * 0.92), 110, 110);
}
