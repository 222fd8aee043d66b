#include "screens/info_reception/project_list_view.h"

#include "screens/info_reception/reception_style.h"
#include "utils/price_text.h"
#include "widgets/common/busy_spinner.h"
#include "widgets/common/common_style.h"
#include "widgets/common/custom_button.h"
#include "widgets/common/focus_ring.h"
#include "widgets/common/icons.h"
#include "widgets/common/keyboard_focus.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"
#include "widgets/common/text_label.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace {

QFont fontOf(const QWidget *widget, int pixelSize, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Shows text in label, cut with "…" to width; the whole text stays in the tooltip and, for
// assistive technology, in the accessible name.
void setElided(QLabel *label, const QString &text, int width)
{
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, width);
    label->setText(shown);
    const QString tip = shown == text ? QString() : text;
    TextLabel::setToolTip(label, tip);
    if (label->accessibleName() != text)
        label->setAccessibleName(text);
}

} // namespace

ProjectListView::ProjectListView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    ScrollAreaAccessible::install();
    _focus = new KeyboardFocus(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(tr("项目列表"));

    // White under the rows and under the slim scroll bar alike.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Theme::catalogueBackground);
    palette.setColor(QPalette::Window, Theme::catalogueBackground);
    setPalette(palette);
    setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);

    SlimScrollBar::apply(this, Theme::slimScrollBar);
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(rowHeight());
    connect(bar, &QScrollBar::valueChanged, this,
            [this](int value) { emit scrolled(value, verticalScrollBar()->maximum()); });

    _spinner = new BusySpinner(Theme::catalogueSpinnerSize, Theme::catalogueSpinner, viewport());
    _spinner->setAccessibleName(tr("正在加载更多项目"));
    _spinner->hide();
}

void ProjectListView::setModel(const std::vector<Project> *projects, const QSet<QString> *fetching)
{
    _projects = projects;
    _fetching = fetching;
    refresh();
}

void ProjectListView::setLoadingMore(bool loading)
{
    if (_loadingMore == loading)
        return;
    _loadingMore = loading;
    updateScrollRange();
    layoutRows(false);
    viewport()->update();
}

bool ProjectListView::isLoadingMore() const
{
    return _loadingMore;
}

void ProjectListView::refresh()
{
    updateScrollRange();
    layoutRows(true);
    viewport()->update();
}

void ProjectListView::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

int ProjectListView::rowHeight() const
{
    return Theme::catalogueRowHeight;
}

QWidget *ProjectListView::rowWidget(int index) const
{
    const Row *row = rowShowing(index);
    return row ? row->widget : nullptr;
}

int ProjectListView::projectCount() const
{
    if (!_projects)
        return 0;
    // The scroll range is counted in pixels of an int.
    return int(std::min<std::size_t>(_projects->size(), std::size_t(INT_MAX / Theme::catalogueRowHeight - 1)));
}

bool ProjectListView::isFetching(int index) const
{
    return _fetching && _fetching->contains((*_projects)[std::size_t(index)].code);
}

void ProjectListView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int rows = projectCount() + (_loadingMore ? 1 : 0);
    const int height = viewport()->height();
    bar->setPageStep(std::max(1, height));
    bar->setRange(0, std::max(0, rows * rowHeight() - height));
}

void ProjectListView::layoutRows(bool rebindAll)
{
    const int height = rowHeight();
    const int viewHeight = viewport()->height();
    const int viewWidth = viewport()->width();
    const int count = projectCount();
    const int rows = count + (_loadingMore ? 1 : 0);
    const int offset = verticalScrollBar()->value();

    int first = 0;
    int last = -1;
    if (viewHeight > 0 && rows > 0) {
        first = std::min(offset / height, rows - 1);
        last = std::min(rows - 1, (offset + viewHeight - 1) / height);
    }
    const int lastProject = std::min(last, count - 1);
    // Any stretch of the view's height meets at most this many rows, so index % poolSize never gives
    // two rows in view the same slot, and a project keeps its row widget while it stays in view.
    const int poolSize = viewHeight > 0 ? (viewHeight + height - 1) / height + 1 : 0;

    const Row *focusRow = rowOfButton(QApplication::focusWidget());
    const int focusIndex = focusRow ? focusRow->index : -1;
    const bool focusStays = focusIndex >= first && focusIndex <= lastProject;
    if (poolSize != int(_rows.size())) {
        // Every project changes its slot: the list holds the focus until its row is back.
        if (focusRow)
            setFocus(Qt::OtherFocusReason);
        resizePool(poolSize);
        rebindAll = true;
    } else if (focusRow && !focusStays) {
        // The focused row scrolls out of view; the list keeps the focus, so keys still scroll it.
        setFocus(Qt::OtherFocusReason);
    }

    for (int slot = 0; slot < poolSize; ++slot) {
        Row &row = _rows[std::size_t(slot)];
        int index = -1;
        if (lastProject >= first) {
            index = first + ((slot - first % poolSize) % poolSize + poolSize) % poolSize;
            if (index > lastProject)
                index = -1;
        }
        if (index < 0) {
            if (row.widget && !row.widget->isHidden())
                row.widget->hide();
            row.index = -1;
            continue;
        }
        if (!row.widget)
            row = makeRow(slot);
        const bool resized = row.widget->width() != viewWidth;
        if (resized)
            row.widget->resize(viewWidth, height);
        if (row.index != index || rebindAll)
            bindRow(row, index);
        else if (resized)
            layoutRowContent(row);
        row.widget->move(0, index * height - offset);
        if (row.widget->isHidden())
            row.widget->show();
    }

    if (_loadingMore && count >= first && count <= last) {
        const int side = _spinner->width();
        _spinner->move((viewWidth - side) / 2, count * height - offset + (height - side) / 2);
        if (_spinner->isHidden()) {
            _spinner->show();
            // After the rows for assistive technology too.
            _spinner->raise();
        }
    } else if (!_spinner->isHidden()) {
        _spinner->hide();
    }

    if (focusStays) {
        const Row *row = rowShowing(focusIndex);
        if (row && row->button->isEnabled() && QApplication::focusWidget() != row->button)
            row->button->setFocus(Qt::OtherFocusReason);
    }
    if (rebindAll || first != _firstShown || lastProject != _lastShown)
        fixOrder(first, lastProject);
}

void ProjectListView::resizePool(int poolSize)
{
    while (int(_rows.size()) > poolSize) {
        QWidget *widget = _rows.back().widget;
        _rows.pop_back();
        if (widget) {
            widget->hide();
            // Later: the row may be in the middle of delivering an event.
            widget->deleteLater();
        }
    }
    _rows.resize(std::size_t(poolSize));
    for (Row &row : _rows)
        row.index = -1;
    _firstShown = _lastShown = -1;
}

ProjectListView::Row ProjectListView::makeRow(int slot)
{
    Row row;
    row.widget = new QWidget(viewport());
    row.widget->setObjectName(QStringLiteral("catalogueRow"));
    row.widget->resize(viewport()->width(), rowHeight());
    row.name = TextLabel::create(QString(), fontOf(this, Theme::catalogueNamePx, QFont::DemiBold), Theme::catalogueName,
                                 row.widget);
    row.code = TextLabel::create(QString(), fontOf(this, Theme::catalogueCodePx, QFont::Normal), Theme::catalogueCode,
                                 row.widget);
    row.price = TextLabel::create(QString(), fontOf(this, Theme::cataloguePricePx, QFont::Bold), Theme::cataloguePrice,
                                  row.widget);
    // On the viewport's Base background a label would otherwise draw in the Text role.
    for (QLabel *label : {row.name, row.code, row.price})
        label->setForegroundRole(QPalette::WindowText);
    row.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.button = new CustomButton(tr("获取号码"), ButtonType::primary, row.widget);
    row.button->setButtonSize(ButtonSize::small);
    row.button->setIconKind(Icons::Kind::Phone);
    row.button->setLoadingText(tr("获取中"));
    row.button->installEventFilter(this);
    // A widget created now joins the end of the window's tab chain; the rows belong right after
    // the list, before whatever follows it.
    QWidget::setTabOrder(this, row.button);
    if (_buttonWidth == 0)
        _buttonWidth = row.button->sizeHint().width();
    connect(row.button, &QAbstractButton::clicked, this, [this, slot] {
        // The slot's row shows whichever project it was last bound to.
        if (std::size_t(slot) < _rows.size() && _rows[std::size_t(slot)].index >= 0)
            emit getNumberRequested(_rows[std::size_t(slot)].index);
    });
    return row;
}

void ProjectListView::bindRow(Row &row, int index)
{
    const Project &project = (*_projects)[std::size_t(index)];
    row.index = index;
    row.fullName = project.name;
    row.fullCode = QStringLiteral("ID: ") + project.code;
    const QString price = PriceText::yuan(project.price);
    row.price->setText(price);
    row.button->setLoading(isFetching(index));
    // After setLoading, which describes a busy button in general terms: a screen reader names
    // the project the button acts on.
    if (row.button->accessibleDescription() != project.name)
        row.button->setAccessibleDescription(project.name);
    const QString summary = QStringLiteral("%1，ID: %2，%3").arg(project.name, project.code, price);
    if (row.widget->accessibleName() != summary)
        row.widget->setAccessibleName(summary);
    layoutRowContent(row);
}

void ProjectListView::layoutRowContent(Row &row)
{
    const int width = row.widget->width();
    const int height = rowHeight();
    const int padding = Theme::catalogueRowPadding;
    const int spacing = Theme::catalogueColumnSpacing;

    const int buttonHeight = row.button->height();
    const int buttonLeft = width - padding - _buttonWidth;
    row.button->setGeometry(buttonLeft, (height - buttonHeight) / 2, _buttonWidth, buttonHeight);

    // One pixel more than the advance, so that rounding never cuts the last digit.
    const int priceWidth = row.price->fontMetrics().horizontalAdvance(row.price->text()) + 1;
    const int priceLeft = buttonLeft - spacing - priceWidth;
    row.price->setGeometry(priceLeft, 0, priceWidth, height);

    const int textWidth = std::max(0, priceLeft - spacing - padding);
    const int nameHeight = row.name->fontMetrics().height();
    const int codeHeight = row.code->fontMetrics().height();
    const int top = (height - nameHeight - Theme::catalogueLineSpacing - codeHeight) / 2;
    setElided(row.name, row.fullName, textWidth);
    row.name->setGeometry(padding, top, textWidth, nameHeight);
    setElided(row.code, row.fullCode, textWidth);
    row.code->setGeometry(padding, top + nameHeight + Theme::catalogueLineSpacing, textWidth, codeHeight);
}

void ProjectListView::fixOrder(int first, int last)
{
    _firstShown = first;
    _lastShown = last;
    std::vector<const Row *> rows;
    for (int index = first; index <= last; ++index) {
        if (const Row *row = rowShowing(index))
            rows.push_back(row);
    }

    // Tab follows the order on the screen, not the pool's.
    for (std::size_t at = 1; at < rows.size(); ++at)
        QWidget::setTabOrder(rows[at - 1]->button, rows[at]->button);

    // So does assistive technology, which reads the viewport's children in their stacking order.
    // Scrolling rotates the rows, so the few that came into view at one end are moved there
    // (they are painted anew anyway); anything else is put in order row by row.
    const QObjectList &children = viewport()->children();
    std::vector<qsizetype> position;
    position.reserve(rows.size());
    for (const Row *row : rows)
        position.push_back(children.indexOf(row->widget));
    std::size_t wrap = 1;
    while (wrap < rows.size() && position[wrap - 1] < position[wrap])
        ++wrap;
    if (wrap < rows.size()) {
        bool rotated = position.back() < position.front();
        for (std::size_t at = wrap + 1; rotated && at < rows.size(); ++at)
            rotated = position[at - 1] < position[at];
        if (rotated && rows.size() - wrap <= wrap) {
            // The last rows are stacked before the first ones: raise them in turn.
            for (std::size_t at = wrap; at < rows.size(); ++at)
                rows[at]->widget->raise();
        } else if (rotated) {
            // The first rows are stacked after the last ones: put them under, first one last.
            for (std::size_t at = wrap; at-- > 0;)
                rows[at]->widget->stackUnder(rows[at + 1]->widget);
        } else {
            for (const Row *row : rows)
                row->widget->raise();
        }
    }
    if (!_spinner->isHidden() && children.last() != _spinner)
        _spinner->raise();
}

const ProjectListView::Row *ProjectListView::rowOfButton(const QWidget *widget) const
{
    if (!widget)
        return nullptr;
    for (const Row &row : _rows) {
        if (row.widget && row.button == widget && row.index >= 0)
            return &row;
    }
    return nullptr;
}

const ProjectListView::Row *ProjectListView::rowShowing(int index) const
{
    if (index < 0 || _rows.empty())
        return nullptr;
    const Row &row = _rows[std::size_t(index) % _rows.size()];
    return row.widget && row.index == index ? &row : nullptr;
}

void ProjectListView::ensureRowVisible(int index)
{
    QScrollBar *bar = verticalScrollBar();
    const int top = index * rowHeight();
    const int bottom = top + rowHeight();
    const int viewHeight = viewport()->height();
    if (top < bar->value() || viewHeight < rowHeight())
        bar->setValue(top);
    else if (bottom > bar->value() + viewHeight)
        bar->setValue(bottom - viewHeight);
}

bool ProjectListView::focusProject(int index, int step, Qt::FocusReason reason)
{
    const int count = projectCount();
    // A busy button takes no focus: the next project in the same direction does.
    while (index >= 0 && index < count && isFetching(index))
        index += step;
    if (index < 0 || index >= count)
        return false;
    ensureRowVisible(index);
    const Row *row = rowShowing(index);
    if (!row)
        return false;
    row->button->setFocus(reason);
    return true;
}

bool ProjectListView::focusNextPrevChild(bool next)
{
    QWidget *current = QApplication::focusWidget();
    const int step = next ? 1 : -1;
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (current == this && next) {
        // From the list itself to the first row shown whole.
        const int offset = verticalScrollBar()->value();
        const int firstWhole = (offset + rowHeight() - 1) / rowHeight();
        if (focusProject(firstWhole, step, reason) || focusProject(firstWhole, -step, reason))
            return true;
    } else if (const Row *row = rowOfButton(current)) {
        if (!current->isEnabled()) {
            // The focused button has just turned busy: the focus stays with the list, where it was.
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Through every project, scrolling the next one into view; before the first, the list.
        if (focusProject(row->index + step, step, reason))
            return true;
        if (!next) {
            setFocus(reason);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool ProjectListView::isResting(const CustomButton *button) const
{
    return button->isEnabled() && !button->isLoading() && !button->isDown() && !button->underMouse() &&
           !button->hasFocus() && button->pressScale() == 1.0 && rowOfButton(button);
}

bool ProjectListView::paintRestingButton(CustomButton *button)
{
    if (_renderingButton || !isResting(button))
        return false;
    const qreal ratio = button->devicePixelRatioF();
    if (_restingButton.isNull() || _restingButton.deviceIndependentSize().toSize() != button->size() ||
        _restingButton.devicePixelRatio() != ratio) {
        // This one paints itself; the image is taken once the paint is over (a widget rendered
        // from inside its own paint event comes out wrong on the screen).
        if (!_restingButtonPending) {
            _restingButtonPending = true;
            QMetaObject::invokeMethod(
                this,
                [this, button = QPointer<CustomButton>(button)] {
                    _restingButtonPending = false;
                    if (!button || !isResting(button))
                        return;
                    const qreal ratio = button->devicePixelRatioF();
                    QPixmap image(button->size() * ratio);
                    image.setDevicePixelRatio(ratio);
                    // On the list's own background, as the button is seen: text is antialiased
                    // differently over transparent pixels.
                    image.fill(button->palette().color(QPalette::Window));
                    _renderingButton = true;
                    button->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
                    _renderingButton = false;
                    _restingButton = image;
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    QPainter painter(button);
    painter.drawPixmap(0, 0, _restingButton);
    return true;
}

bool ProjectListView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        if (auto *button = qobject_cast<CustomButton *>(watched); button && paintRestingButton(button))
            return true;
    } else if (event->type() == QEvent::FocusIn) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        const Row *row = rowOfButton(qobject_cast<QWidget *>(watched));
        // Not for a click: the row would move away under the pointer.
        if (row && FocusRing::isKeyboardReason(focus->reason()))
            ensureRowVisible(row->index);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ProjectListView::scrollContentsBy(int, int dy)
{
    if (_focus->isShown()) {
        // The focus ring stays put on the frame: everything is painted anew.
        layoutRows(false);
        viewport()->update();
        return;
    }
    // Moves what is painted and the rows along, so that only the strip coming into view and the
    // rows bound anew are painted; then the rows are placed exactly.
    viewport()->scroll(0, dy);
    layoutRows(false);
}

void ProjectListView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows(false);
}

void ProjectListView::wheelEvent(QWheelEvent *event)
{
    // Pixel deltas (touchpads) scroll pixel for pixel; a wheel notch scrolls one row, in
    // proportion for high-resolution wheels.
    const int delta = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                    : event->angleDelta().y() * Theme::catalogueWheelStep / 120;
    QScrollBar *bar = verticalScrollBar();
    const int before = bar->value();
    if (delta != 0)
        bar->setValue(before - delta);
    // At either end the wheel belongs to whatever holds the list.
    event->setAccepted(bar->value() != before);
}

void ProjectListView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ProjectListView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const int height = rowHeight();
    const int count = projectCount();
    const int offset = verticalScrollBar()->value();
    const int viewWidth = viewport()->width();
    const int viewHeight = viewport()->height();
    if (count > 0 && viewHeight > 0) {
        const int first = offset / height;
        const int last = std::min(count - 1, (offset + viewHeight - 1) / height);
        for (int index = first; index <= last; ++index)
            painter.fillRect(0, (index + 1) * height - offset - 1, viewWidth, 1, Theme::catalogueDivider);
    }
    if (_focus->isShown())
        FocusRing::paint(painter, QRectF(viewport()->rect()), 0);
}
