/*
 * Builds the note's widget tree once in the constructor and leaves it hidden until open() starts
 * two animations over one shared pair of values, _scale and _opacity. Each step goes through
 * _updatePanelEffect(), which hands the pair to the panel's effect and repaints the dialog, whose
 * paintEvent() draws the dimming and the shadow from the same pair. A tab click goes to
 * _selectSection(), which builds a fresh view and either cross-fades it with the old one or swaps
 * at once. Window resizes arrive through eventFilter() and move the panel in resizeEvent().
 * Closing emits closed() once, and the widget then deletes itself.
 */
#include "widgets/common/developer_dialog.h"

#include "utils/theme.h"
#include "widgets/common/developer_tab.h"
#include "widgets/common/icons.h"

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

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Starts from the widget's present palette so that only WindowText, the role a QLabel draws its
// text with, changes.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The white panel. It takes every pointer press inside it, so only presses on the dimmed
// background reach the dialog (and close it).
class Panel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), Theme::developerPanelRadius, Theme::developerPanelRadius);
        painter.fillPath(path, Qt::white);
    }
    // A press on a label or on empty space climbs the parent chain until a widget accepts it.
    // Without this the dialog would get it too.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// Scales the panel around its centre and fades it while the dialog opens.
class PanelEffect : public QGraphicsEffect
{
public:
    using QGraphicsEffect::QGraphicsEffect;

    // _scale must be set before updateBoundingRect(), because boundingRectFor() reads it and Qt
    // has to learn the new extent before the repaint.
    void setScaleAndOpacity(qreal scale, qreal opacity)
    {
        _scale = scale;
        _opacity = opacity;
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // The elastic curve overshoots: leave room for a panel larger than itself.
        const qreal scale = qMax<qreal>(1.0, _scale);
        // Grows around the centre: at scale 1.25 a panel 400 wide gets a rect 500 wide, 50 more on
        // each side. Below 1.0 the full size is kept.
        QRectF scaled(0, 0, rect.width() * scale, rect.height() * scale);
        scaled.moveCenter(rect.center());
        return scaled;
    }

protected:
    void draw(QPainter *painter) override
    {
        // Nothing is visible at these values, so the panel is not rendered into a pixmap. This is
        // also the state before open(), as both fields start at 0.
        if (_scale <= 0.001 || _opacity <= 0.0)
            return;
        QPoint offset;
        // NoPad keeps the pixmap to the panel's own extent, and offset receives the place where it
        // belongs in logical coordinates.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF center = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * _opacity);
        // Moving the centre to the origin and back makes the panel grow from its middle.
        // paintEvent() of the dialog uses the same three steps for the shadow, so both must change
        // together.
        painter->translate(center);
        painter->scale(_scale, _scale);
        painter->translate(-center);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal _scale = 0.0;
    qreal _opacity = 0.0;
};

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
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // The gradient is laid out in the coordinates of the rect it is given, so it gets the same
        // rect that is filled.
        painter.fillPath(path, _section.gradient(QRectF(rect())));
        Icons::paint(&painter, Icons::Kind::Person, QRectF(rect()).adjusted(12, 12, -12, -12), Qt::white);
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
        // The text starts after the left padding of 16, the dot and a gap of 12. paintEvent() puts
        // the dot at x = 16, so the two places must agree: a dot of 8 ends at 24 and the text
        // begins at 36.
        const int dotRoom = Theme::developerItemDotSize + 12;
        layout->setContentsMargins(16 + dotRoom, 12, 16, 12);
        _label = new QLabel(text, this);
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
        // Half a pixel inward centres the 1 px outline on pixel centres, which keeps it sharp and
        // inside the widget.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(box, Theme::developerItemFill);
        painter.setPen(QPen(Theme::border, 1));
        painter.drawPath(box);
        // The dot stands level with the first line of the text.
        const qreal dot = Theme::developerItemDotSize;
        // Uses one line's height and not the label's, so in an item that wraps to three lines the
        // dot stays beside the first.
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

// The standard ease-in-out curve, cubic-bezier(0.42, 0, 0.58, 1).
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point is the end of the segment. It has to be (1, 1) for the curve to cover the
    // whole progress range.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

QLinearGradient DeveloperSection::gradient(const QRectF &rect) const
{
    QLinearGradient result(rect.topLeft(), rect.bottomRight());
    result.setColorAt(0, gradientStart);
    result.setColorAt(1, gradientEnd);
    return result;
}

// The order here is the tab order and the meaning of selectedIndex(). The list must not be empty:
// the header takes the first section's gradient, and the content and open() use index 0.
QList<DeveloperSection> DeveloperDialog::defaultSections()
{
    return {
        {tr("技术理念"),
         QColor(0x66, 0x7E, 0xEA),
         QColor(0x76, 0x4B, 0xA2),
         {tr("🛠️ 现代化技术栈，告别过时的开发方式"), tr("🎨 响应式设计，适配各种屏幕尺寸"),
          tr("🔒 企业级安全架构，保护每一份数据"), tr("⚡ 高性能优化，毫秒级响应体验")}},
        {tr("开发标准"),
         QColor(0x11, 0x99, 0x8E),
         QColor(0x38, 0xEF, 0x7D),
         {tr("✅ 零警告的代码质量标准"), tr("🧪 完整的测试覆盖和质量检查"),
          tr("📱 现代化UI设计语言和交互模式"), tr("🔄 持续集成和自动化部署")}},
        {tr("用户承诺"),
         QColor(0xFC, 0x46, 0x6B),
         QColor(0x3F, 0x5E, 0xFB),
         {tr("💎 每一个像素都经过精心设计"), tr("🚀 持续迭代，永不停步的产品优化"),
          tr("🤝 倾听用户声音，共同打造完美产品"), tr("🌟 用心做产品，用技术改变行业")}},
    };
}

// The parent is the top-level window of context, so the note covers all of it and not just
// context. With a null context there is no parent, and the geometry is not tied to any window.
DeveloperDialog::DeveloperDialog(QWidget *context)
    : QWidget(context ? context->window() : nullptr)
    , _sections(defaultSections())
{
    setObjectName(QStringLiteral("developerDialog"));
    // close() therefore ends the object's life: the deletion is deferred to the event loop, and a
    // closed note cannot be opened again.
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(tr("开发者的话"));
    setFocusPolicy(Qt::StrongFocus);
    hide();

    _panel = new Panel(this);
    _panel->setObjectName(QStringLiteral("developerPanel"));
    auto *column = new QVBoxLayout(_panel);
    const int padding = Theme::developerPanelPadding;
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    column->addSpacing(20);
    column->addWidget(_buildTabBar());
    column->addSpacing(16);
    // The only row with a stretch factor: the content takes the height that the header, tabs and
    // footer leave, and scrolls when that is too little.
    column->addWidget(_buildContent(), 1);
    column->addSpacing(16);
    column->addWidget(_buildFooter());

    // Has to exist before an animation runs, as _updatePanelEffect() uses it unchecked. The panel
    // takes ownership of it.
    _panelEffect = new PanelEffect(_panel);
    _panel->setGraphicsEffect(_panelEffect);

    _scaleAnimation = new QVariantAnimation(this);
    _scaleAnimation->setStartValue(0.0);
    _scaleAnimation->setEndValue(1.0);
    _scaleAnimation->setDuration(int(Theme::developerScaleDuration.count()));
    // With amplitude 1 and period 0.4 the curve passes 1 early and swings back: after a fifth of
    // the time it is at 1 + 2^-2 = 1.25. _scale may thus be above 1 while opening.
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setAmplitude(1.0);
    elastic.setPeriod(0.4);
    _scaleAnimation->setEasingCurve(elastic);
    connect(_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = value.toReal();
        _updatePanelEffect();
    });
    // The last valueChanged comes while the animation still counts as running, so the effect would
    // stay enabled. finished comes after the state has changed, and the later of the two
    // animations then switches the effect off.
    connect(_scaleAnimation, &QVariantAnimation::finished, this, &DeveloperDialog::_updatePanelEffect);

    _fadeAnimation = new QVariantAnimation(this);
    _fadeAnimation->setStartValue(0.0);
    _fadeAnimation->setEndValue(1.0);
    _fadeAnimation->setDuration(int(Theme::developerFadeDuration.count()));
    _fadeAnimation->setEasingCurve(easeInOut());
    connect(_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _opacity = value.toReal();
        _updatePanelEffect();
    });
    connect(_fadeAnimation, &QVariantAnimation::finished, this, &DeveloperDialog::_updatePanelEffect);

    _contentFade = new QVariantAnimation(this);
    _contentFade->setStartValue(0.0);
    _contentFade->setEndValue(1.0);
    _contentFade->setDuration(int(Theme::developerContentFadeDuration.count()));
    // Both views are driven by one value: at t = 0.25 the new one has opacity 0.25 and the old one
    // 0.75. A view that is gone or has no opacity effect is skipped.
    connect(_contentFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        if (_currentView)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_currentView->graphicsEffect()))
                effect->setOpacity(t);
        if (_outgoingView)
            if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(_outgoingView->graphicsEffect()))
                effect->setOpacity(1.0 - t);
    });
    connect(_contentFade, &QVariantAnimation::finished, this, &DeveloperDialog::_finishContentFade);

    if (QWidget *window = parentWidget()) {
        // The window's size changes reach eventFilter() this way. Qt drops the filter by itself
        // when the dialog is destroyed.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
}

QWidget *DeveloperDialog::_buildHeader()
{
    auto *header = new QWidget(_panel);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(new HeaderTile(_sections.first(), header));

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(tr("开发者的话"), header);
    title->setObjectName(QStringLiteral("developerTitle"));
    title->setFont(pixelFont(font(), 20, QFont::Bold));
    setTextColor(title, Theme::titleText);
    auto *subtitle = new QLabel(tr("用技术和用心，重新定义行业标准"), header);
    subtitle->setFont(pixelFont(font(), 13));
    setTextColor(subtitle, Theme::textGrey);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);

    _closeButton = new QToolButton(header);
    _closeButton->setObjectName(QStringLiteral("developerClose"));
    _closeButton->setAccessibleName(tr("关闭"));
    _closeButton->setToolTip(tr("关闭"));
    _closeButton->setIcon(Icons::icon(Icons::Kind::Close, Theme::textGrey));
    _closeButton->setIconSize(QSize(20, 20));
    _closeButton->setFixedSize(36, 36);
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setFocusPolicy(Qt::StrongFocus);
    _closeButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 18px; background: transparent; }"
                       "QToolButton:hover, QToolButton:focus { background: #F3F4F6; }"));
    // Takes the same way out as Escape and a click outside, so closeEvent() sees every one of
    // them.
    connect(_closeButton, &QToolButton::clicked, this, &QWidget::close);
    row->addWidget(_closeButton, 0, Qt::AlignTop);
    return header;
}

QWidget *DeveloperDialog::_buildTabBar()
{
    auto *bar = new QFrame(_panel);
    bar->setObjectName(QStringLiteral("developerTabBar"));
    bar->setFixedHeight(Theme::developerTabBarHeight);
    bar->setStyleSheet(QStringLiteral("QFrame#developerTabBar { background: #F3F4F6; border-radius: 12px; }"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    // The position in _tabs equals the section index, which _selectSection() and open() rely on.
    // The lambda captures index by value, since the loop variable is gone when a click comes.
    for (int index = 0; index < _sections.size(); ++index) {
        auto *tab = new DeveloperTab(_sections.at(index), bar);
        // Not animated, so the first tab is already filled when the note appears.
        tab->setSelected(index == _selectedIndex, false);
        connect(tab, &QAbstractButton::clicked, this, [this, index] { _selectSection(index); });
        row->addWidget(tab, 1);
        _tabs.append(tab);
    }
    return bar;
}

QWidget *DeveloperDialog::_buildContent()
{
    auto *host = new QWidget(_panel);
    host->setObjectName(QStringLiteral("developerContent"));
    _contentStack = new QStackedLayout(host);
    // StackAll keeps all views visible on top of each other. In the default mode only the current
    // view would show, and the old one could not fade out under the new one.
    _contentStack->setStackingMode(QStackedLayout::StackAll);
    _currentView = _buildSectionView(_selectedIndex);
    _contentStack->addWidget(_currentView);
    return host;
}

// Returns a view without a parent; the caller must add it to _contentStack, which gives it one. A
// new view is built at each selection, so a section shown again starts scrolled to the top.
QWidget *DeveloperDialog::_buildSectionView(int index)
{
    const DeveloperSection &section = _sections.at(index);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, which makes long items wrap instead of running out to
    // the side.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAccessibleName(section.title);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #D1D5DB; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const QString &item : section.items)
        column->addWidget(new ItemRow(section, item, list));
    // Takes up spare height, so a few rows stay at the top with their own height instead of being
    // spread over the view.
    column->addStretch(1);
    scroll->setWidget(list);
    // Transparent all the way down (QScrollArea makes its widget opaque): an opaque child would
    // not be drawn through the panel's opening effect and the cross-fade.
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which switches this fill on.
    list->setAutoFillBackground(false);
    return scroll;
}

QWidget *DeveloperDialog::_buildFooter()
{
    auto *footer = new QWidget(_panel);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *divider = new QFrame(footer);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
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
    setTextColor(note, Theme::textGrey);
    row->addWidget(note);
    row->addStretch(1);
    column->addLayout(row);
    return footer;
}

// Resets both values before the animations start, so the first frame has no dimming and no panel.
// Returns at once; the rest happens in the animations' signals.
void DeveloperDialog::open()
{
    // Takes the window's size as it is now, before the first paint.
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
    show();
    raise();
    _scale = 0.0;
    _opacity = 0.0;
    _updatePanelEffect();
    _scaleAnimation->start();
    _fadeAnimation->start();
    // Moves the keyboard into the note, which Escape and the Tab handling depend on.
    // OtherFocusReason is not a keyboard reason for DeveloperTab, so no focus ring is drawn yet.
    _tabs.at(_selectedIndex)->setFocus(Qt::OtherFocusReason);
}

bool DeveloperDialog::isOpening() const
{
    return _scaleAnimation->state() == QAbstractAnimation::Running ||
           _fadeAnimation->state() == QAbstractAnimation::Running;
}

// Each side is limited on its own. By the numbers given in the header, a 600 x 800 window gives
// 510 x 600, while 1000 x 1000 gives 850 x 750, cut to 550 x 650.
QSize DeveloperDialog::panelSizeFor(const QSize &windowSize)
{
    const QSize maximum = Theme::developerPanelMaximum;
    return QSize(qMin(qRound(windowSize.width() * Theme::developerPanelWidthFactor), maximum.width()),
                 qMin(qRound(windowSize.height() * Theme::developerPanelHeightFactor), maximum.height()));
}

// In the dialog's own coordinates. Placing the panel, drawing the shadow and telling clicks inside
// from clicks outside all use this rect, so they agree.
QRect DeveloperDialog::panelGeometry() const
{
    const QSize panel = panelSize();
    return QRect(QPoint((width() - panel.width()) / 2, (height() - panel.height()) / 2), panel);
}

// The values are tested besides isOpening() because open() calls this before either animation
// runs. isOpening() in turn covers the overshoot, when _scale is above 1. The effect goes off only
// when both animations have stopped with both values at 1.
void DeveloperDialog::_updatePanelEffect()
{
    auto *effect = static_cast<PanelEffect *>(_panelEffect);
    // Once open, the panel is drawn directly again.
    effect->setEnabled(isOpening() || _scale < 1.0 || _opacity < 1.0);
    effect->setScaleAndOpacity(_scale, _opacity);
    // The effect repaints only the panel; the dimming and the shadow belong to the dialog and need
    // this call.
    update();
}

// Ignores the section already shown and indexes outside the list. The steps below keep at most two
// views alive in the fade: the incoming and the outgoing one.
void DeveloperDialog::_selectSection(int index)
{
    if (index == _selectedIndex || index < 0 || index >= _sections.size())
        return;
    _selectedIndex = index;
    for (int i = 0; i < _tabs.size(); ++i)
        static_cast<DeveloperTab *>(_tabs.at(i))->setSelected(i == index, true);

    // stop() before the end does not emit finished, so the clean-up is called by hand. Without it
    // a quick second click would overwrite _outgoingView, and the older view would stay in the
    // stack.
    if (_contentFade->state() == QAbstractAnimation::Running) {
        _contentFade->stop();
        _finishContentFade();
    }
    _outgoingView = _currentView;
    _currentView = _buildSectionView(index);
    _contentStack->addWidget(_currentView);
    // Raises the new view above the old one, so it gets the mouse during the fade.
    _contentStack->setCurrentWidget(_currentView);
    // Sent when _selectedIndex and _currentView already have their new values, but before the fade
    // begins.
    emit selectedIndexChanged(index);

    // While the panel is still scaling in it is drawn through its own effect; effects inside it
    // are avoided then, and the content changes at once.
    if (_panelEffect->isEnabled() || !isVisible()) {
        _finishContentFade();
        return;
    }
    auto *incoming = new QGraphicsOpacityEffect(_currentView);
    // Set before the fade starts, so the new view does not flash at full opacity for a frame.
    incoming->setOpacity(0.0);
    _currentView->setGraphicsEffect(incoming);
    if (_outgoingView) {
        auto *outgoing = new QGraphicsOpacityEffect(_outgoingView);
        outgoing->setOpacity(1.0);
        _outgoingView->setGraphicsEffect(outgoing);
    }
    _contentFade->start();
}

// Ends a change of section, whether it faded or not. Calling it with no outgoing view is harmless,
// as both pointers are checked.
void DeveloperDialog::_finishContentFade()
{
    if (_outgoingView) {
        // Hidden at once because deleteLater() only acts when control is back in the event loop,
        // and StackAll would show the view until then.
        _outgoingView->hide();
        _outgoingView->deleteLater();
        _outgoingView = nullptr;
    }
    // A null effect deletes the opacity effect, and the view is drawn directly again.
    if (_currentView)
        _currentView->setGraphicsEffect(nullptr);
}

bool DeveloperDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only the size matters: the dialog is a child at the window's origin and moves along with it.
    // The event is passed on, so the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DeveloperDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _panel->setGeometry(panelGeometry());
}

void DeveloperDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn before the scale check, so the dimming fades in even while the panel is too small to
    // see.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * Theme::developerScrimOpacity * _opacity)));
    if (_scale <= 0.001)
        return;

    // The panel's shadow, scaled with the panel.
    const QRectF panel = QRectF(panelGeometry());
    painter.translate(panel.center());
    painter.scale(_scale, _scale);
    painter.translate(-panel.center());
    painter.setOpacity(_opacity);
    const int layers = Theme::developerShadowSize;
    // Very faint rounded rects on top of each other add up to a soft edge: a point 4 px left of
    // the panel lies under layers 5 and up, one further out under fewer. Each is moved 6 px down,
    // so layer 10 reaches 4 px above the panel and 16 px below. The radius grows with i to keep
    // the corners parallel.
    for (int i = layers; i > 0; --i) {
        QPainterPath path;
        const qreal radius = Theme::developerPanelRadius + i;
        path.addRoundedRect(panel.adjusted(-i, -i + 6, i, i + 6), radius, radius);
        painter.fillPath(path, QColor(0, 0, 0, 5));
    }
}

void DeveloperDialog::mousePressEvent(QMouseEvent *event)
{
    // Remembered for the release: a drag that starts in the panel and ends outside, such as
    // selecting text, must not close the note, nor must one that goes the other way.
    _pressedOutside = !panelGeometry().contains(event->position().toPoint());
    event->accept();
}

void DeveloperDialog::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (_pressedOutside && !panelGeometry().contains(event->position().toPoint()))
        close();
    _pressedOutside = false;
}

void DeveloperDialog::keyPressEvent(QKeyEvent *event)
{
    // Reaches the dialog from a focused child that leaves the key unhandled. Other keys go to the
    // base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt passes a child's Tab up the parent chain, and handling it here stops it before the covered
// window could move the focus to its own widgets.
bool DeveloperDialog::focusNextPrevChild(bool next)
{
    // Keep Tab and Shift+Tab inside the note while it is open.
    QList<QWidget *> chain;
    // The focus chain is a ring through the whole window. It is walked once from the dialog back
    // to itself, keeping only visible, enabled descendants that accept Tab.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    if (chain.isEmpty())
        return false;
    // Gives -1 when no widget in the chain has the focus; Tab then goes to the first and Shift+Tab
    // to the last.
    const qsizetype current = chain.indexOf(focusWidget());
    qsizetype target = 0;
    if (current < 0)
        target = next ? 0 : chain.size() - 1;
    else
        target = (current + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DeveloperDialog::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // close() may be called again before the deferred deletion; listeners still hear closed() only
    // once.
    if (!_closedEmitted) {
        _closedEmitted = true;
        emit closed();
    }
}
