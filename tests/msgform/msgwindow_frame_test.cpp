// The message window under a real window manager, which frames a window only after it is
// mapped. Run by tests/support/run-with-window-manager.
#include "samplemessages.h"
#include "showhelpers.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

bool frameIsKnown(const QWidget &window)
{
    return window.frameGeometry().size() != window.geometry().size();
}

} // namespace

TEST(WindowUnderWindowManager, OuterSizeIsTheMessagesOwnOnceFramed)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run this test through run-with-window-manager";
    TMsgForm form;
    form.setAlignment(TAlignment::taRightJustify);
    form.setMsgPicType(TMsgPicType::Information);
    form.setScreen640(false);
    form.setMessageList1(sampleHelpLines());
    showAndExamine(
        form,
        [&](TShowMsgForm &window) {
            // Bounds for a busy machine, where the window manager can lag by seconds; each
            // wait ends as soon as its condition holds.
            ASSERT_TRUE(QTest::qWaitFor([&] { return frameIsKnown(window); }, 30000))
                << "the window manager never framed the window";
            // The frame arrives in steps; wait for the size to settle on the message's.
            const bool settled = QTest::qWaitFor(
                [&] { return window.frameGeometry().height() == 6 * 11 + 108; }, 30000);
            const QRect outer = window.frameGeometry();
            EXPECT_TRUE(settled);
            EXPECT_EQ(outer.height(), 6 * 11 + 108);
            EXPECT_EQ(outer.width(), form.Width());
            EXPECT_LT(window.height(), outer.height()) << "the frame came out of the client";
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            EXPECT_LE(std::abs(outer.center().x() - screen.center().x()), 1);
            EXPECT_LE(std::abs(outer.center().y() - screen.center().y()), 1);
        },
        ModalCloser::pressKey(Qt::Key_F2));
}
