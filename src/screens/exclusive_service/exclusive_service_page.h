#pragma once

#include <QWidget>

// The "专属对接" page: the exclusive connection codes.
class ExclusiveServicePage : public QWidget
{
    Q_OBJECT

public:
    explicit ExclusiveServicePage(QWidget *parent = nullptr);
};
