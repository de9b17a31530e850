// The other side of the run journal test of a program ended while the server works: the real
// window runs a script that waits at the server until the test ends this process. Built as a
// program of its own, never run by CTest alone.
#include "components/scriptview/scriptview.h"
#include "connection/dbtable.h"
#include "startupfixture.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(InterruptedRun, RunsAWaitingScript)
{
    const QString programFolder = qEnvironmentVariable("RUN_JOURNAL_PROGRAM_FOLDER");
    ASSERT_FALSE(programFolder.isEmpty());
    toolkit::setProgramFolderForTesting(programFolder);
    const std::unique_ptr<TForm1> form = startMainWindow();
    ASSERT_TRUE(form->ADOTable1->locate(QStringLiteral("AliasID"), QStringLiteral("1")));
    form->Memo1->setPlainText(QStringLiteral("INSERT INTO T VALUES (1, 'before');\n"
                                             "WAITFOR DELAY '00:05:00';\n"
                                             "INSERT INTO T VALUES (2, 'after');\n"));
    form->BitBtnDo->setEnabled(true);
    QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
    ADD_FAILURE() << "the run ended before the process was ended";
}

} // namespace
