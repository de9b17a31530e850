// Enter moves the focus to FocusOnEnter1, else FocusOnEnter2, skipping disabled, hidden,
// missing and destroyed controls; a keyPressed handler may take the carriage return away.
#include "editwindow.h"

#include <QPointer>

namespace {

enum class TargetState { Usable, Disabled, Hidden, None, Destroyed };

struct EnterCase {
    const char *name;
    TargetState first;
    TargetState second;
    int focused; // 0 the box itself, 1 the first target, 2 the second
};

class FocusOnEnter : public EditWindow {
protected:
    void prepare(TFEdit *target, TargetState state, void (TFEdit::*assign)(QWidget *))
    {
        (box->*assign)(target);
        switch (state) {
        case TargetState::Usable:
            break;
        case TargetState::Disabled:
            target->setEnabled(false);
            break;
        case TargetState::Hidden:
            target->hide();
            break;
        case TargetState::None:
            (box->*assign)(nullptr);
            break;
        case TargetState::Destroyed:
            delete target;
            break;
        }
    }

    TFEdit *box = nullptr;
};

TEST_F(FocusOnEnter, GoesToTheFirstUsableTarget)
{
    using enum TargetState;
    const EnterCase cases[] = {
        {"first usable", Usable, Usable, 1},
        {"first disabled", Disabled, Usable, 2},
        {"first hidden", Hidden, Usable, 2},
        {"first none", None, Usable, 2},
        {"first destroyed", Destroyed, Usable, 2},
        {"neither: disabled and hidden", Disabled, Hidden, 0},
        {"neither: none and destroyed", None, Destroyed, 0},
    };
    for (const EnterCase &c : cases) {
        SCOPED_TRACE(c.name);
        box = placeEdit(nullptr, QPoint(10, 10));
        QPointer<TFEdit> first = placeEdit(nullptr, QPoint(10, 50));
        QPointer<TFEdit> second = placeEdit(nullptr, QPoint(10, 90));
        prepare(first, c.first, &TFEdit::setFocusOnEnter1);
        prepare(second, c.second, &TFEdit::setFocusOnEnter2);
        box->setText(QStringLiteral("1234"));
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());

        QTest::keyClick(box, Qt::Key_Return);

        QWidget *expected = c.focused == 0 ? box : c.focused == 1 ? first.data() : second.data();
        EXPECT_EQ(QApplication::focusWidget(), expected);
        EXPECT_EQ(box->text(), QStringLiteral("1,234"));
        if (c.first == Destroyed) {
            EXPECT_EQ(box->FocusOnEnter1(), nullptr);
        }
        if (c.second == Destroyed) {
            EXPECT_EQ(box->FocusOnEnter2(), nullptr);
        }
        delete box;
        delete first;
        delete second;
    }
}

TEST_F(FocusOnEnter, AKeyPressHandlerThatReplacesTheCarriageReturnStopsTheMove)
{
    box = placeEdit(nullptr, QPoint(10, 10));
    TFEdit *next = placeEdit(nullptr, QPoint(10, 50));
    box->setFocusOnEnter1(next);
    QObject::connect(box, &TFEdit::keyPressed, box, [](QChar &key) {
        if (key == QChar(13))
            key = QLatin1Char('5');
    });
    box->setFocus();

    QTest::keyClick(box, Qt::Key_Return);

    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->text(), QStringLiteral("5")); // "05", formatted
}

TEST_F(FocusOnEnter, ClearingTheCarriageReturnStopsTheMove)
{
    box = placeEdit(nullptr, QPoint(10, 10));
    TFEdit *next = placeEdit(nullptr, QPoint(10, 50));
    box->setFocusOnEnter1(next);
    QObject::connect(box, &TFEdit::keyPressed, box, [](QChar &key) { key = QChar(); });
    box->setFocus();

    QTest::keyClick(box, Qt::Key_Return);

    EXPECT_TRUE(box->hasFocus());
}

TEST_F(FocusOnEnter, DestroyingATargetClearsTheProperty)
{
    box = placeEdit();
    auto *target = new QWidget(&window);
    box->setFocusOnEnter1(target);
    box->setFocusOnEnter2(target);
    delete target;
    EXPECT_EQ(box->FocusOnEnter1(), nullptr);
    EXPECT_EQ(box->FocusOnEnter2(), nullptr);
}

} // namespace
