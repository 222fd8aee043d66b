#pragma once

#include "models/recharge_record_model.h"
#include "screens/recharge/recharge_status.h"

#include <QLabel>
#include <QWidget>

// The status text of a record on a light tint of its colour, in a rounded chip.
class RechargeStatusChip : public QLabel
{
    Q_OBJECT

public:
    RechargeStatusChip(const RechargeStatus &status, QWidget *parent = nullptr);

    // The colour the text is drawn in.
    QColor textColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _tint;
};

// One recharge record: at the left a round badge with the status icon, in the middle the amount
// with the status chip, the source and the order number, at the right the time. Described to
// assistive technology by all of these.
class RechargeRecordRow : public QWidget
{
    Q_OBJECT

public:
    RechargeRecordRow(const RechargeRecordItem &record, QWidget *parent = nullptr);

    const RechargeRecordItem &record() const { return _record; }
    RechargeStatusChip *statusChip() const { return _chip; }

private:
    RechargeRecordItem _record;
    RechargeStatusChip *_chip = nullptr;
};
