// Files the loader refuses, chosen through the main window's file button: the view is
// emptied, the error box names the file and the line, and the run button keeps its state.
#include "app/tform1.h"
#include "components/scriptview/scriptview.h"
#include "tests/support/modalcloser.h"
#include "tests/support/qstringprint.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SelectRefusedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Names `path` in the dialog and opens it; `next` answers the window after the dialog.
    void choose(const QString &path, ModalCloser::Action next = {})
    {
        closer.then([path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        });
        if (next)
            closer.then(next);
        QTest::mouseClick(form.BitBtnSelectFile, Qt::LeftButton);
    }

    QTemporaryDir folder;
    TForm1 form;
    ModalCloser closer;
};

TEST_F(SelectRefusedFile, AFileHoldingNulIsRefusedNamingItsLine)
{
    choose(write(QStringLiteral("first.sql"), "SELECT 1\r\n"));
    ASSERT_EQ(form.Memo1->lineCount(), 1);
    ASSERT_TRUE(form.BitBtnDo->isEnabled());

    const QString path =
        write(QStringLiteral("nul.sql"), QByteArray("SELECT 1\r\nSELECT 2;\0DROP TABLE T\r\n", 33));
    choose(path, ModalCloser::pressKey(Qt::Key_Return));
    EXPECT_EQ(closer.pending(), 0);
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join(',').toStdString();
    EXPECT_EQ(closer.seenClasses().value(closer.seenClasses().size() - 1),
              QStringLiteral("QMessageBox"));
    EXPECT_EQ(closer.seenTexts().value(0),
              QStringLiteral("Cannot load file \"%1\" as a script: line 2 holds the character "
                             "U+0000 (NUL), which no text script holds. It may not be a text "
                             "file.")
                  .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(form.Memo1->lineCount(), 0);
    EXPECT_TRUE(form.Memo1->script().fileFacts().path.isEmpty());
    EXPECT_TRUE(form.BitBtnDo->isEnabled());
}

} // namespace
