#include "screens/auth/developer_dialog.h"

#include "screens/auth/auth_style.h"
#include "screens/auth/developer_tab.h"
#include "utils/colors.h"
#include "utils/easing.h"
#include "utils/theme.h"
#include "widgets/common/icons.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The weight is replaced too, so a bold base font comes out normal unless a weight is passed.
QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Changes a copy of the widget's own palette, so its other colours stay. WindowText is the role a
// QLabel draws its text with.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The header's rounded square with the first section's gradient and a person.
class HeaderTile : public QWidget
{
public:
    HeaderTile(const DeveloperSection &section, QWidget *parent)
        : QWidget(parent)
        , _section(section)
    {
        setFixedSize(Theme::developerHeaderIconSize, Theme::developerHeaderIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::developerHeaderIconRadius, Theme::developerHeaderIconRadius);
        painter.fillPath(path, _section.gradient(QRectF(rect())));
        Icons::paint(&painter, Icons::Kind::Person, QRectF(rect()).adjusted(12, 12, -12, -12), Theme::onBrand);
    }

private:
    DeveloperSection _section;
};

// One item of a section: a light box with a gradient dot before the text.
class ItemRow : public QWidget
{
public:
    ItemRow(const DeveloperSection &section, const QString &text, QWidget *parent)
        : QWidget(parent)
        , _section(section)
    {
        auto *layout = new QHBoxLayout(this);
        // The left margin holds a 16 px inset, the dot and a 12 px gap. paintEvent() places the
        // dot at the same 16, so the two have to change together; a dot of 8 px would put the text
        // at 36.
        const int dotRoom = Theme::developerItemDotSize + 12;
        layout->setContentsMargins(16 + dotRoom, 12, 16, 12);
        _label = new QLabel(text, this);
        _label->setTextFormat(Qt::PlainText);
        _label->setWordWrap(true);
        _label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _label->setFont(pixelFont(font(), 14));
        setTextColor(_label, Theme::developerItemText);
        layout->addWidget(_label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // Moved in by half a pixel so that the 1 px outline falls on whole pixels and is not cut
        // off at the widget's edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::developerItemRadius,
                           Theme::developerItemRadius);
        painter.fillPath(box, Theme::developerItemFill);
        painter.setPen(QPen(Theme::border, 1));
        painter.drawPath(box);
        // The dot stands level with the first line of the text.
        const qreal dot = Theme::developerItemDotSize;
        const qreal centerY = _label->geometry().top() + _label->fontMetrics().height() / 2.0;
        const QRectF dotRect(16, centerY - dot / 2, dot, dot);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_section.gradient(dotRect));
        painter.drawEllipse(dotRect);
    }

private:
    DeveloperSection _section;
    QLabel *_label = nullptr;
};

} // namespace

// The order here is the order of the tabs and of the indexes selectSection() takes. The first
// entry also gives the header its gradient, so the list must not be empty. Texts are translated
// during this call, and an open note keeps those it was built with.
QList<DeveloperSection> DeveloperDialog::defaultSections()
{
    return {
        {tr("技术理念"),
         Theme::developerIdeasStart,
         Theme::developerIdeasEnd,
         {tr("🛠️ 现代化技术栈，告别过时的开发方式"), tr("🎨 响应式设计，适配各种屏幕尺寸"),
          tr("🔒 企业级安全架构，保护每一份数据"), tr("⚡ 高性能优化，毫秒级响应体验")}},
        {tr("开发标准"),
         Theme::developerStandardsStart,
         Theme::developerStandardsEnd,
         {tr("✅ 零警告的代码质量标准"), tr("🧪 完整的测试覆盖和质量检查"),
          tr("📱 现代化UI设计语言和交互模式"), tr("🔄 持续集成和自动化部署")}},
        {tr("用户承诺"),
         Theme::developerPromiseStart,
         Theme::developerPromiseEnd,
         {tr("💎 每一个像素都经过精心设计"), tr("🚀 持续迭代，永不停步的产品优化"),
          tr("🤝 倾听用户声音，共同打造完美产品"), tr("🌟 用心做产品，用技术改变行业")}},
    };
}

DeveloperDialog::DeveloperDialog(QWidget *context)
    : OverlayDialog(context, Options{.closeOnEscape = true, .closeOnOutsideClick = true})
    , _sections(defaultSections())
{
    setObjectName(QStringLiteral("developerDialog"));
    setAccessibleName(tr("开发者的话"));
    setEntrance(Entrance{Theme::developerFadeDuration, Easing::easeInOut(), Theme::developerScaleDuration,
                         Easing::elasticOut(Theme::developerElasticPeriod), 0.0});

    panel()->setObjectName(QStringLiteral("developerPanel"));
    auto *column = new QVBoxLayout(panel());
    const int padding = Theme::developerPanelPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(20);
    column->addWidget(_buildTabBar());
    column->addSpacing(16);
    column->addWidget(_buildContent(), 1);
    column->addSpacing(16);
    column->addWidget(_buildFooter());

    _contentFade = new QVariantAnimation(this);
    _contentFade->setStartValue(0.0);
    _contentFade->setEndValue(1.0);
    _contentFade->setDuration(int(Theme::developerContentFadeDuration.count()));
    // The two opacities add up to 1: at t = 0.25 the new view has 0.25 and the old one 0.75. The
    // views and their effects are looked up at each step because finishContentFade() deletes them.
    connect(_contentFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        if (_currentView)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_currentView->graphicsEffect()))
                effect->setOpacity(t);
        if (_outgoingView)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_outgoingView->graphicsEffect()))
                effect->setOpacity(1.0 - t);
    });
    // An early stop() does not emit finished, which is why selectSection() calls
    // finishContentFade() itself when it cuts a fade short.
    connect(_contentFade, &QVariantAnimation::finished, this, &DeveloperDialog::finishContentFade);
}

QWidget *DeveloperDialog::_buildHeader()
{
    auto *header = new QWidget(panel());
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new HeaderTile(_sections.first(), header));

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(tr("开发者的话"), header);
    title->setObjectName(QStringLiteral("developerTitle"));
    title->setFont(pixelFont(font(), 20, QFont::Bold));
    setTextColor(title, Theme::text);
    auto *subtitle = new QLabel(tr("用技术和用心，重新定义行业标准"), header);
    subtitle->setFont(pixelFont(font(), 13));
    setTextColor(subtitle, Theme::textSecondary);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    _closeButton = new QToolButton(header);
    _closeButton->setObjectName(QStringLiteral("developerClose"));
    _closeButton->setAccessibleName(tr("关闭"));
    _closeButton->setToolTip(tr("关闭"));
    _closeButton->setIcon(Icons::icon(Icons::Kind::Close, Theme::textSecondary));
    _closeButton->setIconSize(QSize(Theme::developerCloseIconSize, Theme::developerCloseIconSize));
    _closeButton->setFixedSize(Theme::developerCloseSize, Theme::developerCloseSize);
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setFocusPolicy(Qt::StrongFocus);
    // A radius of half the button's size makes the background a circle. Focus gets the same
    // background as hovering, so keyboard users can see where they are.
    _closeButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                       "QToolButton:hover, QToolButton:focus { background: %2; }")
            .arg(Theme::developerCloseSize / 2)
            .arg(Colors::css(Theme::developerCloseHover)));
    connect(_closeButton, &QToolButton::clicked, this, &OverlayDialog::reject);
    row->addWidget(_closeButton, 0, Qt::AlignTop);
    return header;
}

QWidget *DeveloperDialog::_buildTabBar()
{
    auto *bar = new QFrame(panel());
    bar->setObjectName(QStringLiteral("developerTabBar"));
    bar->setFixedHeight(Theme::developerTabBarHeight);
    // Selecting by object name keeps this fill and rounding off the widgets inside the bar.
    bar->setStyleSheet(QStringLiteral("QFrame#developerTabBar { background: %1; border-radius: %2px; }")
                           .arg(Colors::css(Theme::developerTabBarFill))
                           .arg(Theme::radiusLarge));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (int index = 0; index < _sections.size(); ++index) {
        auto *tab = new DeveloperTab(_sections.at(index), bar);
        // Set before toggled is connected, so the initial choice does not run selectSection()
        // while the content stack and the fade are still null.
        tab->setSelected(index == _selectedIndex, false);
        // toggled, not clicked: assistive technology's Toggle action chooses a tab as a click does.
        connect(tab, &QAbstractButton::toggled, this, [this, index](bool checked) {
            // The signal also comes when a tab is switched off; that half of a change is ignored.
            if (checked)
                selectSection(index);
        });
        row->addWidget(tab, 1);
        _tabs.append(tab);
    }
    return bar;
}

QWidget *DeveloperDialog::_buildContent()
{
    auto *host = new QWidget(panel());
    host->setObjectName(QStringLiteral("developerContent"));
    _contentStack = new QStackedLayout(host);
    // Keeps both views visible at once, as the cross-fade needs; the default mode would hide the
    // old view as soon as the new one becomes current.
    _contentStack->setStackingMode(QStackedLayout::StackAll);
    _currentView = buildSectionView(_selectedIndex);
    _contentStack->addWidget(_currentView);
    return host;
}

QWidget *DeveloperDialog::buildSectionView(int index)
{
    const DeveloperSection &section = _sections.at(index);
    ScrollAreaAccessible::install();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(section.title);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    SlimScrollBar::apply(scroll, Theme::developerScrollBar);
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const QString &item : section.items)
        column->addWidget(new ItemRow(section, item, list));
    column->addStretch(1);
    scroll->setWidget(list);
    // Transparent all the way down (QScrollArea makes its widget opaque): an opaque child would
    // not be drawn through the panel's opening effect and the cross-fade.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return scroll;
}

QWidget *DeveloperDialog::_buildFooter()
{
    auto *footer = new QWidget(panel());
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *divider = new QFrame(footer);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(Colors::css(Theme::developerDivider)));
    column->addWidget(divider);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    auto *heart = new QLabel(footer);
    heart->setPixmap(Icons::icon(Icons::Kind::Heart, Theme::developerHeart).pixmap(14, 14));
    row->addWidget(heart);
    auto *note = new QLabel(tr("用心做产品，用技术改变世界"), footer);
    QFont noteFont = pixelFont(font(), 13);
    noteFont.setItalic(true);
    note->setFont(noteFont);
    setTextColor(note, Theme::textSecondary);
    row->addWidget(note);
    row->addStretch(1);
    column->addLayout(row);
    return footer;
}

QWidget *DeveloperDialog::initialFocusWidget() const
{
    // For an index out of range value() gives null, where at() would assert.
    return _tabs.value(_selectedIndex);
}

// Width and height are capped separately, so the proportions vary. With 85 %, 75 % and a maximum
// of 550 x 650, a 1000 x 800 window gives 550 x 600 and a 600 x 400 window gives 510 x 300.
QSize DeveloperDialog::developerPanelSizeFor(const QSize &windowSize)
{
    const QSize maximum = Theme::developerPanelMaximum;
    return QSize(qMin(qRound(windowSize.width() * Theme::developerPanelWidthFactor), maximum.width()),
                 qMin(qRound(windowSize.height() * Theme::developerPanelHeightFactor), maximum.height()));
}

void DeveloperDialog::selectSection(int index)
{
    if (index == _selectedIndex || index < 0 || index >= _sections.size())
        return;
    // Stored before the tabs are updated: a toggled signal set off by the loop comes back into
    // this method and ends at the check above.
    _selectedIndex = index;
    for (int i = 0; i < _tabs.size(); ++i)
        static_cast<DeveloperTab *>(_tabs.at(i))->setSelected(i == index, true);

    // A fade still running is brought to its end first. Otherwise _outgoingView would be
    // overwritten and the view it held would stay in the stack. Going from A to B and quickly on
    // to C removes A here, and B becomes the outgoing view.
    if (_contentFade->state() == QAbstractAnimation::Running) {
        _contentFade->stop();
        finishContentFade();
    }
    _outgoingView = _currentView;
    _currentView = buildSectionView(index);
    _contentStack->addWidget(_currentView);
    // Raises the new view above the old one, which stays visible underneath.
    _contentStack->setCurrentWidget(_currentView);
    emit selectedIndexChanged(index);

    // While the panel is still scaling in it is drawn through its own effect; effects inside it
    // are avoided then, and the content changes at once.
    if (isOpening() || !isVisible()) {
        // Removes the old view at once and leaves the new one without an effect, so it shows at
        // full opacity.
        finishContentFade();
        return;
    }
    auto *incoming = new QGraphicsOpacityEffect(_currentView);
    // Set before the effect is installed, so the new view does not flash up before the fade. Both
    // effects need a starting value, since a new QGraphicsOpacityEffect has an opacity of 0.7.
    incoming->setOpacity(0.0);
    _currentView->setGraphicsEffect(incoming);
    if (_outgoingView) {
        auto *outgoing = new QGraphicsOpacityEffect(_outgoingView);
        outgoing->setOpacity(1.0);
        _outgoingView->setGraphicsEffect(outgoing);
    }
    _contentFade->start();
}

// Ends a switch, whether the fade ran out, was cut short or was skipped. A second call in a row
// finds no outgoing view and no effect, and changes nothing.
void DeveloperDialog::finishContentFade()
{
    if (_outgoingView) {
        // deleteLater() waits for the event loop, and until then the stack would go on showing the
        // old view, so it is hidden first.
        _outgoingView->hide();
        _outgoingView->deleteLater();
        _outgoingView = nullptr;
    }
    // Passing null deletes the installed effect, and the view is painted directly again.
    if (_currentView)
        _currentView->setGraphicsEffect(nullptr);
}
