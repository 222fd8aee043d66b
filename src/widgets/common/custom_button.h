#pragma once

#include "widgets/common/icons.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class KeyboardFocus;
class QVariantAnimation;

// Kinds of CustomButton. The label is white on the filled kinds (the first two) and in the tone's
// colour on the others; each kind paints a background its label reads on:
// - primary: the brand gradient (a flat fill for the other tones);
// - secondary: a flat, darker fill;
// - outline: the surface with a border in the tone's colour;
// - text: no background of its own, a faint tint while hovered or pressed.
enum class ButtonType { primary, secondary, outline, text };

// The colour family of a CustomButton: brand by default; the status tones for confirmations such
// as releasing (warning), updating (notice) or blacklisting (danger).
enum class ButtonTone { brand, warning, notice, danger };

// Sizes of CustomButton: large for the login form (48 px), medium for dialogs and toolbars (40 px),
// small for the buttons inside list rows and cards (32 px).
enum class ButtonSize { large, medium, small };

// "ButtonType." followed by the member's name, e.g. "ButtonType.primary".
QString toString(ButtonType type);

// The large action button of the login form: brand gradient, label or spinner, and a small press
// animation. It is a real QAbstractButton (accessible, keyboard operable: Space and Enter).
// While loading it shows the spinner and ignores every click (pointer, keyboard, click() and the
// accessibility press action): it is disabled for that time and describes itself as busy.
class CustomButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading WRITE setLoading)
    Q_PROPERTY(bool fullWidth READ isFullWidth WRITE setFullWidth)
    Q_PROPERTY(qreal pressScale READ pressScale)

public:
    explicit CustomButton(const QString &text, ButtonType type = ButtonType::primary, QWidget *parent = nullptr);

    ButtonType buttonType() const { return _type; }
    ButtonTone tone() const { return _tone; }
    void setTone(ButtonTone tone);
    // The label's colour in the button's current state.
    QColor labelColor() const;

    bool isLoading() const { return _loading; }
    void setLoading(bool loading);
    // What the button reads while loading: a small spinner before this text, which is then also
    // its text(). Empty (the default) shows the spinner alone and keeps the text.
    void setLoadingText(const QString &text);

    ButtonSize buttonSize() const { return _size; }
    // Sets the height, label size and padding of the size (the height is fixed).
    void setButtonSize(ButtonSize size);
    // An icon painted before the label in the label's colour; nothing removes it.
    void setIconKind(std::optional<Icons::Kind> kind);

    // Full width: the button takes all the width its layout offers.
    bool isFullWidth() const { return _fullWidth; }
    void setFullWidth(bool fullWidth);

    // The current scale of the press animation: 1.0 at rest, down to 0.98 while pressed.
    qreal pressScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void animatePressTo(qreal scale);
    void updateSpinner();
    void paintSpinner(QPainter &painter, const QRectF &area, const QColor &color, qreal size) const;
    // The label centred in content, after decoration (an icon or spinner drawn into the box given).
    void paintLabel(QPainter &painter, const QRectF &content, const QColor &color,
                    const std::function<void(const QRectF &)> &decoration) const;
    void paintBackground(QPainter &painter, const QPainterPath &shape, const QRectF &area) const;
    QColor toneColor() const;

    QFont labelFont() const;

    ButtonType _type;
    ButtonSize _size = ButtonSize::large;
    std::optional<Icons::Kind> _iconKind;
    QString _loadingText;
    QString _idleText;
    ButtonTone _tone = ButtonTone::brand;
    bool _loading = false;
    bool _fullWidth = false;
    KeyboardFocus *_focus = nullptr;
    QVariantAnimation *_pressAnimation = nullptr;
    QVariantAnimation *_spinnerAnimation = nullptr;
};
