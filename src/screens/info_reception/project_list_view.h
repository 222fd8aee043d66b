#pragma once

#include "models/project_model.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <vector>

class BusySpinner;
class CustomButton;
class KeyboardFocus;
class QLabel;

// The scrolling project catalogue of the reception page. The owner keeps the projects; the view
// shows them in rows of fixed height and builds only the rows in view: a small pool of row
// widgets is re-bound to project indexes as the list scrolls, so a list of ten thousand projects
// costs no more than one screenful, while every visible row keeps a real, accessible button.
class ProjectListView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ProjectListView(QWidget *parent = nullptr);

    // The owner's list of projects and the codes of projects whose number request is in progress.
    // Not copied: both must outlive the view (or be set again). Call refresh() after they change.
    void setModel(const std::vector<Project> *projects, const QSet<QString> *fetching);
    // Shows one more row after the last project holding a centred small spinner (next page loading).
    void setLoadingMore(bool loading);
    bool isLoadingMore() const;
    // Re-reads the list: row count (scroll range) and the texts/states of the rows in view. Cheap
    // enough to call every second; keeps the scroll offset.
    void refresh();
    // Empties the scroll position back to the top (after the owner emptied its list).
    void scrollToTop();
    int rowHeight() const;
    // The row widget now showing projects[index], nullptr when that row is not in view (tests).
    QWidget *rowWidget(int index) const;

signals:
    // The user pressed "获取号码" on the row of projects[index].
    void getNumberRequested(int index);
    // Every movement of the scroll position (value changes of the vertical scroll bar): the new
    // offset and the current maximum scroll extent, in pixels.
    void scrolled(int offset, int maximum);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One pooled row; index is the project it shows, -1 while unused.
    struct Row
    {
        QWidget *widget = nullptr;
        QLabel *name = nullptr;
        QLabel *code = nullptr;
        QLabel *price = nullptr;
        CustomButton *button = nullptr;
        QString fullName;
        QString fullCode;
        int index = -1;
    };

    int projectCount() const;
    bool isFetching(int index) const;
    void updateScrollRange();
    // Places the rows for the current offset, binding the ones that come into view (all of them
    // when rebindAll), and keeps keyboard focus on the row of the same project.
    void layoutRows(bool rebindAll);
    void resizePool(int poolSize);
    Row makeRow(int slot);
    void bindRow(Row &row, int index);
    void layoutRowContent(Row &row);
    // Puts the rows of first..last in their order on the screen for Tab and assistive technology.
    void fixOrder(int first, int last);
    const Row *rowOfButton(const QWidget *widget) const;
    const Row *rowShowing(int index) const;
    // Scrolls the least distance that shows the whole row of index.
    void ensureRowVisible(int index);
    // Scrolls to index (skipping projects whose button is busy, in the direction of step) and
    // focuses its button; false when no such project is left.
    bool focusProject(int index, int step, Qt::FocusReason reason);
    // Paints a row button that is at rest (enabled, not busy, pressed, hovered or focused) from
    // one image shared by all of them: every row scrolled into view would otherwise fill the
    // same gradient and shape the same text again. False for a button in any other state.
    bool paintRestingButton(CustomButton *button);
    bool isResting(const CustomButton *button) const;

    const std::vector<Project> *_projects = nullptr;
    const QSet<QString> *_fetching = nullptr;
    bool _loadingMore = false;
    KeyboardFocus *_focus = nullptr;
    std::vector<Row> _rows; // the pool: project i is shown by _rows[i % _rows.size()]
    int _firstShown = -1;   // the range of indexes last put in order
    int _lastShown = -1;
    int _buttonWidth = 0;
    BusySpinner *_spinner = nullptr;
    QPixmap _restingButton; // the image of a resting row button, at its size and pixel ratio
    bool _renderingButton = false;
    bool _restingButtonPending = false;
};
