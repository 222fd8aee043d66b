#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled text input of the login form: the label above, a white rounded input with a leading
// icon and a grey hint, the validation error under it. An obscure field (a password) hides its
// text and offers an eye button that shows and hides it again.
//
// Validation runs only when the form asks for it (validate() / validateAll()), never while the
// user types. The label is the input's accessible name; the error text is a label of its own and
// also the input's accessible description while it is shown.
class CustomTextField : public QWidget
{
    Q_OBJECT

public:
    // Returns the error text for an invalid text, nothing for a valid one.
    using Validator = std::function<std::optional<QString>(const QString &)>;

    CustomTextField(const QString &label, const QString &hint, const QIcon &leadingIcon, bool obscure = false,
                    QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    QString label() const;
    QString hint() const;
    // True while an obscure field hides its text; starts true. Always false when not obscure.
    bool isTextHidden() const { return _obscure && _hidden; }

    void setValidator(Validator validator);
    // Runs the validator with the current text, shows or clears its error text, returns validity.
    bool validate();
    // Validates every field (it does not stop at the first invalid one); true when all are valid.
    static bool validateAll(const QList<CustomTextField *> &fields);

    // The error text shown under the input, empty when there is none.
    QString errorText() const;
    bool hasError() const { return !_error.isEmpty(); }
    void setErrorText(const QString &error);

    // The input's border as it is drawn now.
    QColor borderColor() const;
    qreal borderWidth() const;

    // The input itself, for tab order and focus.
    QLineEdit *lineEdit() const { return _lineEdit; }
    // The show/hide button of an obscure field; null for other fields.
    QToolButton *visibilityToggle() const { return _toggle; }

signals:
    void textChanged(const QString &text);
    void returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleHidden();
    void applyHidden();
    void paintFrame();

    bool _obscure;
    bool _hidden = true;
    QString _error;
    QIcon _leadingIcon;
    Validator _validator;
    QLabel *_label = nullptr;
    QWidget *_frame = nullptr;
    QLineEdit *_lineEdit = nullptr;
    QToolButton *_toggle = nullptr;
    QLabel *_errorLabel = nullptr;
};
