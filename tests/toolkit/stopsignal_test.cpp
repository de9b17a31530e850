// Ctrl+C and SIGTERM, while a StopSignal lives, become one `requested` each on the event
// loop instead of ending the program; afterwards the former handling is back.
#include "toolkit/stopsignal.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

TEST(StopSignal, EachSignalIsOneRequestAndTheProgramGoesOn)
{
    struct sigaction before = {};
    ::sigaction(SIGINT, nullptr, &before);
    {
        toolkit::StopSignal stop;
        QSignalSpy requested(&stop, &toolkit::StopSignal::requested);
        ASSERT_EQ(::raise(SIGINT), 0);
        ASSERT_TRUE(requested.wait(5000));
        EXPECT_EQ(requested.count(), 1);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(requested.wait(5000));
        EXPECT_EQ(requested.count(), 2);
    }
    struct sigaction after = {};
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
