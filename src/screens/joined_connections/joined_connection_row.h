#pragma once

#include "models/joined_connection_model.h"

#include <QWidget>

#include <array>
#include <functional>

class ConnectionActionButton;
class QHBoxLayout;
class QLabel;
class SelectionCheckBox;

// One joined connection in the list: its select box, the project cell (a click copies the
// connection code), price, operators and origins, segment details, status badge, joining time and
// the actions its status allows ("开启" when paused, otherwise "暂停"; always "退出").
class JoinedConnectionRow : public QWidget
{
    Q_OBJECT

public:
    // formatDateTime turns createdAt into the text shown under "加入时间".
    JoinedConnectionRow(JoinedConnectionItem item, const std::function<QString(const QString &)> &formatDateTime,
                        QWidget *parent = nullptr);

    const JoinedConnectionItem &item() const { return _item; }
    bool isSelected() const { return _selected; }
    // Ticks the box and tints the row.
    void setSelected(bool selected);
    SelectionCheckBox *selectBox() const { return _select; }

    // The columns shared by the list header and the rows: the select box, the six cells at their
    // relative widths (3, 1, 2, 2, 1, 2) and the action column of fixed width.
    static void arrangeColumns(QHBoxLayout *layout, QWidget *select, const std::array<QWidget *, 6> &cells,
                               QWidget *actions);

signals:
    // The user ticked (true) or unticked the row's box.
    void selectionToggled(bool selected);
    void copyRequested();
    // "start", "pause" or "exit".
    void operationRequested(const QString &action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    JoinedConnectionItem _item;
    bool _selected = false;
    SelectionCheckBox *_select = nullptr;
};
