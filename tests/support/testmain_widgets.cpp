#include "toolkit/guardedapplication.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // gtest_discover_tests may run the binary before the test's environment applies.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    toolkit::GuardedApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Zarvo Script Runner"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
