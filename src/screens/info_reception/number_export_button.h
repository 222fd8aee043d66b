#pragma once

#include "widgets/common/custom_button.h"

#include <qcoro/qcorotask.h>

#include <vector>

class NumberSessions;
struct DictOption;

// "导出" in the number panel's header: saves the numbers shown, in the order of their cards, as a
// CSV file where the user chooses (NumberRecordsCsv), and says in a strip how that went. Enabled
// while there is at least one number.
class NumberExportButton : public CustomButton
{
    Q_OBJECT

public:
    // provinces and operators: the page's options, which its cards' origin texts are looked up
    // in; the page owns them and the button.
    NumberExportButton(NumberSessions *numbers, const std::vector<DictOption> &provinces,
                       const std::vector<DictOption> &operators, QWidget *parent = nullptr);

private:
    void updateEnabled();
    QCoro::Task<> exportNumbers();

    NumberSessions *_numbers = nullptr;
    const std::vector<DictOption> &_provinces;
    const std::vector<DictOption> &_operators;
};
