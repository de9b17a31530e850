#pragma once

#include "components/msgform/tmsgform.h"
#include "components/msgform/tshowmsgform.h"
#include "tests/support/modalcloser.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The result a window gives when the test's own action failed to close it.
inline constexpr TModalResult kNotClosed = -99;

// Shows `form` (ShowMessage, or ShowMessageIndex when `index` is given), hands the open
// window to `examine`, then closes it with `finish`. Checks that the window was seen and is
// gone when the call returns.
inline TModalResult showAndExamine(TMsgForm &form,
                                   const std::function<void(TShowMsgForm &)> &examine,
                                   const ModalCloser::Action &finish,
                                   std::optional<int> index = std::nullopt)
{
    ModalCloser closer;
    QPointer<TShowMsgForm> seen;
    bool wasMsgWindow = false;
    closer.then([&](QWidget *modal) {
        auto *window = qobject_cast<TShowMsgForm *>(modal);
        wasMsgWindow = window != nullptr;
        if (!window) {
            modal->close();
            return;
        }
        seen = window;
        // A generous bound: a close that does nothing must fail the test, not hang it.
        QTimer::singleShot(5000, window, [window] { window->QDialog::done(kNotClosed); });
        examine(*window);
        finish(modal);
    });
    const TModalResult result = index ? form.ShowMessageIndex(*index) : form.ShowMessage();
    EXPECT_TRUE(wasMsgWindow) << "no message window appeared";
    EXPECT_TRUE(seen.isNull()) << "the message window outlived ShowMessage";
    return result;
}

inline TModalResult showAndClose(TMsgForm &form, const ModalCloser::Action &finish)
{
    return showAndExamine(
        form, [](TShowMsgForm &) {}, finish);
}

inline ModalCloser::Action clickButton(const char *name)
{
    return [name](QWidget *modal) {
        auto *button = modal->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

inline const char *buttonName(int index)
{
    static const char *names[] = {"BitBtnOk", "BitBtnCancel", "BitBtnClose"};
    return names[index];
}
