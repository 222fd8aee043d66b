#include "screens/joined_connections/joined_connection_list_view.h"

#include "screens/joined_connections/joined_connection_row.h"
#include "screens/joined_connections/joined_connections_style.h"
#include "utils/theme.h"
#include "widgets/common/common_style.h"
#include "widgets/common/scroll_area_accessible.h"
#include "widgets/common/slim_scroll_bar.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

JoinedConnectionListView::JoinedConnectionListView(DateTimeFormat formatDateTime, QWidget *parent)
    : QScrollArea(parent)
    , _formatDateTime(std::move(formatDateTime))
{
    ScrollAreaAccessible::install();
    setObjectName(QStringLiteral("joinedConnectionList"));
    setAccessibleName(tr("已加入的对接列表"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(Theme::joinedRowHeight / 2);
    SlimScrollBar::apply(this, Theme::slimScrollBar);

    _content = new QWidget(this);
    _content->installEventFilter(this);
    setWidget(_content);
    // Rows sit on the panel's white.
    QPalette palette = _content->palette();
    palette.setColor(QPalette::Window, Theme::surface);
    _content->setPalette(palette);
    viewport()->setPalette(palette);

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &JoinedConnectionListView::buildRowsInView);
}

void JoinedConnectionListView::setItems(std::vector<JoinedConnectionItem> items)
{
    // The rows may be inside the signal that led here: they go once control is back in the event loop.
    for (const QPointer<JoinedConnectionRow> &row : _rows) {
        if (row) {
            // Hidden at once, since the old rows would otherwise overlap the new ones until they
            // are deleted.
            row->hide();
            row->deleteLater();
        }
    }
    // Must happen before buildRowsInView(), which takes the size of _rows as the next index to
    // build.
    _rows.clear();
    _items = std::move(items);
    _content->setMinimumHeight(int(_items.size()) * Theme::joinedRowHeight);
    verticalScrollBar()->setValue(0);
    // Needed besides setValue(0), which emits nothing when the list already stands at the top. If
    // both run, the second finds no row left to build.
    buildRowsInView();
}

void JoinedConnectionListView::setSelection(const QStringList &codes)
{
    // Remembered for rows not built yet; buildRow() reads it, also after setItems() has replaced
    // the page.
    _selection = codes;
    for (const QPointer<JoinedConnectionRow> &row : _rows)
        if (row)
            row->setSelected(_selection.contains(row->item().connectionCode));
}

QList<JoinedConnectionRow *> JoinedConnectionListView::builtRows() const
{
    QList<JoinedConnectionRow *> rows;
    for (const QPointer<JoinedConnectionRow> &row : _rows)
        if (row)
            rows.append(row);
    return rows;
}

bool JoinedConnectionListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _content && event->type() == QEvent::Resize) {
        placeRows();
        buildRowsInView();
    }
    return QScrollArea::eventFilter(watched, event);
}

void JoinedConnectionListView::buildRowsInView()
{
    if (_items.empty())
        return;
    const int rowHeight = Theme::joinedRowHeight;
    // With rows of 100, a scroll value of 250 and a viewport of 400, bottom is 650 and the last
    // index 650 / 100 + 1 = 7: row 6 is partly in view and row 7 is the extra one. A shorter list
    // ends at its own last row.
    const int bottom = verticalScrollBar()->value() + std::max(0, viewport()->height());
    // The rows in view and the one below them.
    const std::size_t last = std::min(_items.size() - 1, std::size_t(std::max(0, bottom / rowHeight + 1)));
    // Leaves no gaps: a jump to the end builds all rows above it as well, which keeps _rows and
    // _items in step.
    for (std::size_t index = _rows.size(); index <= last; ++index)
        buildRow(index);
}

void JoinedConnectionListView::buildRow(std::size_t index)
{
    auto *row = new JoinedConnectionRow(_items[index], _formatDateTime, _content);
    // The handlers hold their own copy of the code, so a signal from an old row does not look into
    // _items after it was replaced.
    const QString code = _items[index].connectionCode;
    row->setGeometry(0, int(index) * Theme::joinedRowHeight, _content->width(), Theme::joinedRowHeight);
    row->setSelected(_selection.contains(code));
    connect(row, &JoinedConnectionRow::selectionToggled, this,
            [this, code](bool selected) { emit selectionToggled(code, selected); });
    connect(row, &JoinedConnectionRow::copyRequested, this, [this, code] { emit copyRequested(code); });
    connect(row, &JoinedConnectionRow::operationRequested, this,
            [this, row](const QString &action) { emit operationRequested(row->item(), action); });

    // A row built later would come last for Tab: put its controls right after those of the row above.
    QWidget *previous = _tabAnchor;
    // Finds the last Tab stop of the row above. The first row, or one whose predecessor is gone,
    // follows the anchor instead.
    if (index > 0 && _rows[index - 1]) {
        const auto above = _rows[index - 1]->findChildren<QWidget *>();
        for (QWidget *widget : above)
            if (widget->focusPolicy() & Qt::TabFocus)
                previous = widget;
    }
    for (QWidget *widget : row->findChildren<QWidget *>()) {
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // Without an anchor the first control has nothing to follow and just starts the chain.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    _rows.emplace_back(row);
    // A child created under a parent that is already visible stays hidden until shown.
    row->show();
}

void JoinedConnectionListView::placeRows()
{
    for (std::size_t index = 0; index < _rows.size(); ++index)
        if (_rows[index])
            _rows[index]->setGeometry(0, int(index) * Theme::joinedRowHeight, _content->width(),
                                      Theme::joinedRowHeight);
}
