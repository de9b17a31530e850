#pragma once

#include <QString>

class QWidget;

namespace toolkit {

// The application's standard error box: modal, the failure's message text, one OK button.
void showErrorBox(const QString &message, QWidget *parent = nullptr);

// A plain modal message box with an OK button only, used where a message must not go
// through the message dialog component (missing set-up file, no working login).
void showPlainMessage(const QString &message, QWidget *parent = nullptr);

} // namespace toolkit
