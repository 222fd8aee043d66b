#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The system's file-open and file-save dialogs, opened without a nested event loop and awaited.
// Tests put an answer of their own in place of either dialog.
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
    using SaveBackend = std::function<QCoro::Task<Result>(QWidget *parent, QString suggestedName, TypeGroup types)>;

    // Lets the user choose files of the given types (several when multiple is true).
    static QCoro::Task<Result> pickFiles(QWidget *parent, TypeGroup types, bool multiple = true);

    // Lets the user choose where to save a file of the given type, the dialog offering
    // suggestedName in the user's documents folder: the chosen path is the one entry of files,
    // none when the user cancelled. A name typed without an extension gets the type's first.
    static QCoro::Task<Result> saveFile(QWidget *parent, QString suggestedName, TypeGroup types);

    // Replaces the open dialog until reset (an empty Backend restores it).
    static void setBackend(Backend backend);
    // Replaces the save dialog until reset (an empty SaveBackend restores it).
    static void setSaveBackend(SaveBackend backend);
};
