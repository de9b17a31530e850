#pragma once

// The answer to Qt's own open-file dialog, as a modal window queued in a ModalCloser.

#include "tests/support/modalcloser.h"

#include <QFileDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>

// Names `path` in the dialog and presses Open; `afterwards` runs once the dialog has closed
// and before the program reads the file.
inline ModalCloser::Action answerFileDialog(const QString &path,
                                            std::function<void()> afterwards = {})
{
    return [path, afterwards](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        // Typed into the name box, as a user would (selectFile() leaves a box that has the
        // focus alone).
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        static_cast<QDialog *>(dialog)->accept(); // Open, as the button does
        if (afterwards)
            afterwards();
    };
}
