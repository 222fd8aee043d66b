#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The system's file-open dialog, opened without a nested event loop and awaited. Tests put an
// answer of their own in place of the dialog.
class FilePicker
{
public:
    struct Result
    {
        // The chosen files in the order the dialog gives them; empty when the user picked nothing.
        QStringList files;
        // Set when the dialog could not be shown or failed.
        std::optional<QString> error;
    };
    // One type group, e.g. {"图片文件", {"jpg", "jpeg", "png"}}.
    struct TypeGroup
    {
        QString label;
        QStringList extensions;
    };
    using Backend = std::function<QCoro::Task<Result>(QWidget *parent, TypeGroup types, bool multiple)>;

    // Lets the user choose files of the given types (several when multiple is true).
    static QCoro::Task<Result> pickFiles(QWidget *parent, TypeGroup types, bool multiple = true);

    // Replaces the dialog until reset (an empty Backend restores it).
    static void setBackend(Backend backend);
};
