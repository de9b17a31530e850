#pragma once

// The main window shown on its own, a folder for the files a test writes, and the real
// open-file dialog answered as a user would.

#include "app/tform1.h"
#include "tests/support/filedialoganswer.h"
#include "tests/support/modalcloser.h"
#include "tests/support/scratchfile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

class SelectFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        return writeScratchFile(folder, name, bytes);
    }

    // Names `path` in the dialog and presses Open; `afterwards` runs once the dialog has
    // closed and before the program reads the file.
    static ModalCloser::Action choose(const QString &path, std::function<void()> afterwards = {})
    {
        return answerFileDialog(path, std::move(afterwards));
    }

    void clickSelectFile() { QTest::mouseClick(form.BitBtnSelectFile, Qt::LeftButton); }

    QTemporaryDir folder;
    TForm1 form;
    ModalCloser closer;
};
