#pragma once

#include "models/joined_connection_model.h"

#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <functional>
#include <vector>

class JoinedConnectionRow;

// The scrolling rows of one page of joined connections. A row is built only once it comes into
// view (with one more below it, so that Tab can always move on to the next row); built rows stay
// until the next page replaces them.
class JoinedConnectionListView : public QScrollArea
{
    Q_OBJECT

public:
    using DateTimeFormat = std::function<QString(const QString &)>;

    explicit JoinedConnectionListView(DateTimeFormat formatDateTime, QWidget *parent = nullptr);

    // Replaces the rows by those of items, scrolled to the top.
    void setItems(std::vector<JoinedConnectionItem> items);
    // Ticks the rows whose connection code is in codes and unticks the others.
    void setSelection(const QStringList &codes);
    // The widget that comes before the first row for Tab.
    void setTabAnchor(QWidget *anchor) { _tabAnchor = anchor; }

    int rowCount() const { return int(_items.size()); }
    // The rows built so far, top to bottom.
    QList<JoinedConnectionRow *> builtRows() const;

signals:
    void selectionToggled(const QString &code, bool selected);
    void copyRequested(const QString &code);
    // action is "start", "pause" or "exit".
    void operationRequested(const JoinedConnectionItem &item, const QString &action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRowsInView();
    void buildRow(std::size_t index);
    void placeRows();

    DateTimeFormat _formatDateTime;
    std::vector<JoinedConnectionItem> _items;
    std::vector<QPointer<JoinedConnectionRow>> _rows;
    QStringList _selection;
    QPointer<QWidget> _tabAnchor;
    QWidget *_content = nullptr;
};
