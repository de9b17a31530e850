#pragma once

#include "components/numedit/tfedit.h"
#include "tests/support/qstringprint.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A shown, active window for numeric edit boxes, so that focus moves as it does for a
// person.
class EditWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(480, 360);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    TFEdit *placeEdit(QWidget *parent = nullptr, QPoint position = QPoint(10, 10))
    {
        auto *edit = new TFEdit(parent ? parent : &window);
        edit->move(position);
        edit->show();
        return edit;
    }

    QWidget window;
};

// Types each character as a person would: Backspace for "\b", Return for "\r", Escape for
// "\x1b", Home for "\x02"; characters beyond ASCII come with their own key code, as a Persian
// keyboard layout sends them.
inline void typeKeys(QWidget *widget, const char16_t *keys)
{
    for (const char16_t *k = keys; *k; ++k) {
        switch (*k) {
        case u'\b':
            QTest::keyClick(widget, Qt::Key_Backspace);
            break;
        case u'\r':
            QTest::keyClick(widget, Qt::Key_Return);
            break;
        case u'\x1b':
            QTest::keyClick(widget, Qt::Key_Escape);
            break;
        case u'\x02':
            QTest::keyClick(widget, Qt::Key_Home);
            break;
        default:
            if (*k < 0x80)
                QTest::keyClick(widget, char(*k));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(*k), QString(QChar(*k)),
                                    Qt::NoModifier);
        }
    }
}
