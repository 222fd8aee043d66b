#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Plain text labels of a given pixel size, weight and colour, as the pages and dialogs show them.
class TextLabel
{
public:
    static QLabel *create(const QString &text, int pixelSize, const QColor &colour, QWidget *parent,
                          QFont::Weight weight = QFont::Normal);
};
