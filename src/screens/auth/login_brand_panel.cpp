#include "screens/auth/login_brand_panel.h"

#include "utils/theme.h"
#include "widgets/common/gradient_text_label.h"
#include "widgets/common/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

enum class Feature { Speed, Shield, Support };

// The feature icons that only this panel uses, drawn in white.
QPixmap featureIcon(Feature feature, int size, qreal ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(2, 2, size - 4, size - 4);
    QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (feature) {
    case Feature::Speed: // a gauge: an open arc and a needle
        p.drawArc(r.adjusted(0, 2, 0, 2), 200 * 16, -220 * 16);
        p.drawLine(QPointF(r.center().x(), r.center().y() + 2), QPointF(r.right() - 4, r.top() + 5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(r.center().x(), r.center().y() + 2), 1.8, 1.8);
        break;
    case Feature::Shield:
        Icons::paint(&p, Icons::Kind::Shield, r, Qt::white);
        break;
    case Feature::Support: { // a head with a headset
        p.drawEllipse(QRectF(r.center().x() - 4, r.top() + 3, 8, 8));
        p.drawArc(QRectF(r.left() + 2, r.top() + 1, r.width() - 4, r.height() - 2), 20 * 16, 140 * 16);
        QPainterPath body;
        body.moveTo(r.left() + 3, r.bottom());
        body.cubicTo(r.left() + 3, r.center().y() + 3, r.right() - 3, r.center().y() + 3, r.right() - 3, r.bottom());
        p.drawPath(body);
        p.drawLine(QPointF(r.right() - 2, r.center().y() - 2), QPointF(r.right() - 2, r.center().y() + 1));
        break;
    }
    }
    return pixmap;
}

QLabel *whiteLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: %1px; background: transparent;").arg(pixelSize));
    return label;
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
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(0, 0, 80, 80), 20, 20);
        p.fillPath(square, QColor(255, 255, 255, 51));
        p.setPen(QPen(QColor(255, 255, 255, 77), 1));
        p.drawPath(square);
        Icons::paint(&p, Icons::Kind::Message, QRectF(20, 20, 40, 40), Qt::white);
    }
    logo->setPixmap(tile);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(28);

    // 2. The title.
    auto *title = new GradientTextLabel(tr("Velmora 客户端"), Qt::white, Theme::loginTitlePink, column);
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
    auto *badge = whiteLabel(tr("用户端"), 13, column);
    badge->setStyleSheet(QStringLiteral("color: white; font-size: 13px; font-weight: 600; padding: 4px 14px;"
                                        "background: rgba(255,255,255,0.2); border: 1px solid rgba(255,255,255,0.3);"
                                        "border-radius: 12px;"));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    // 4. The tagline.
    auto *tagline = whiteLabel(tr("专业的语音/短信验证码服务平台\n为您的业务提供可靠的通信解决方案"), 16, column);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    tagline->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.9); font-size: 16px; background: transparent;"));
    layout->addWidget(tagline);
    layout->addSpacing(36);

    // 5. The feature lines.
    const struct
    {
        Feature icon;
        QString text;
    } features[] = {{Feature::Speed, tr("高速稳定的短信发送")},
                    {Feature::Shield, tr("企业级安全保障")},
                    {Feature::Support, tr("7×24小时技术支持")}};
    auto *featureBox = new QWidget(column);
    auto *featureLayout = new QVBoxLayout(featureBox);
    featureLayout->setContentsMargins(0, 0, 0, 0);
    featureLayout->setSpacing(14);
    for (const auto &feature : features) {
        auto *row = new QHBoxLayout();
        row->setSpacing(12);
        auto *icon = new QLabel(featureBox);
        icon->setFixedSize(36, 36);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.15); border-radius: 10px;"));
        icon->setPixmap(featureIcon(feature.icon, 20, ratio));
        row->addWidget(icon);
        row->addWidget(whiteLabel(feature.text, 15, featureBox));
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
    painter.setBrush(QColor(255, 255, 255, 20));
    painter.drawEllipse(QPointF(width() * 0.85, height() * 0.12), 150, 150);
    painter.setBrush(QColor(255, 255, 255, 13));
    painter.drawEllipse(QPointF(width() * 0.1, height() * 0.92), 110, 110);
}
