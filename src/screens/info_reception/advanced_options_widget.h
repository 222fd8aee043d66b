#pragma once

#include "models/dict_model.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class ToggleSwitch;

// One change of the advanced options: only the members that changed are set.
struct AdvancedOptionsChange
{
    std::optional<QString> province;
    std::optional<QString> operatorCode;
    std::optional<bool> connectionUsed;
    std::optional<QString> numbers;
    std::optional<std::vector<DictOption>> provinces;
    std::optional<std::vector<DictOption>> operators;
};

// The collapsible "高级选项" section of the project panel: the number's origin and operator (from
// the platform's dictionaries), the numbers asked for, and whether connection codes are used. It owns
// these values for as long as it exists and reports each change at once; collapsing it only hides
// the form, so the values stay.
class AdvancedOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    // Starts loading both dictionaries at once (the section is collapsed at first).
    explicit AdvancedOptionsWidget(QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

signals:
    // Each change of a value, reported at once: only the members that changed are set.
    void optionsChanged(const AdvancedOptionsChange &change);

private:
    using ChangeHandler = void (AdvancedOptionsWidget::*)(std::optional<QString>);

    QCoro::Task<> _loadDicts();
    void _onProvinceChanged(std::optional<QString> value);
    void _onOperatorChanged(std::optional<QString> value);
    void _onConnectionUsedChanged(bool value);
    void onNumbersChanged(const QString &text);

    QWidget *buildBody();
    QWidget *_buildOptionsForm();
    // A drop-down of options (their labels, standing for their values) showing the entry of
    // selected; choosing an entry calls onChanged with its value.
    QComboBox *_buildDropdown(const QString &caption, const std::vector<DictOption> &options, const QString &selected,
                              ChangeHandler onChanged);
    // Brings what the user sees in line with the state.
    void redraw();

    // State
    bool _isExpanded = false;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    std::vector<DictOption> _provinceOptions;
    std::vector<DictOption> _operatorOptions;
    QString _selectedProvince;
    QString _selectedOperator;
    bool _connectionUsed = false;

    // Widgets
    QAbstractButton *_header = nullptr;
    QWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorText = nullptr;
    QWidget *_form = nullptr;
    QComboBox *_provinceDropdown = nullptr;
    QComboBox *_operatorDropdown = nullptr;
    QLineEdit *_numbersField = nullptr;
    ToggleSwitch *_connectionSwitch = nullptr;
};
