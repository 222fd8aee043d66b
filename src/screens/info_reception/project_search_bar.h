#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// The catalogue's search: a field for a part of a project's name and the "搜索" button. Enter in
// the field and the button both ask for a search.
class ProjectSearchBar : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSearchBar(QWidget *parent = nullptr);

    QString text() const;

signals:
    void searchRequested();

private:
    QLineEdit *_field = nullptr;
};
