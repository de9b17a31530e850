// Files the loader refuses, chosen through the main window's file button: the view is
// emptied, the error box names the file and the line, and the run button keeps its state.
#include "components/scriptview/scriptview.h"
#include "selectfilefixture.h"
#include "tests/support/qstringprint.h"

namespace {

// Queues the open-file answer and any follow-up on the closer before clicking, because the closer
// answers modal windows in the order they were queued.
class SelectRefusedFile : public SelectFileFixture {
protected:
    // Names `path` in the dialog and opens it; `next` answers the window after the dialog.
    void choose(const QString &path, ModalCloser::Action next = {})
    {
        // The dialog's answer is queued first and `next` after it, since the error box can only
        // come up once the dialog has closed and the read has failed.
        closer.then(SelectFileFixture::choose(path));
        if (next)
            closer.then(next);
        clickSelectFile();
    }
};

TEST_F(SelectRefusedFile, AFileHoldingNulIsRefusedNamingItsLine)
{
    // A good one-line file is loaded first, so the test shows that a refused file empties a view
    // that held text, not one that was already empty.
    choose(write(QStringLiteral("first.sql"), "SELECT 1\r\n"));
    ASSERT_EQ(form.Memo1->lineCount(), 1);
    ASSERT_TRUE(form.BitBtnDo->isEnabled());

    // The explicit length carries the bytes past the NUL into the file; the constructor without a
    // length would stop at the NUL and leave a clean file.
    const QString path =
        write(QStringLiteral("nul.sql"), QByteArray("SELECT 1\r\nSELECT 2;\0DROP TABLE T\r\n", 33));
    // Return closes the error box that the refused file raises.
    choose(path, ModalCloser::pressKey(Qt::Key_Return));
    EXPECT_EQ(closer.pending(), 0);
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join(',').toStdString();
    // value() on the last index gives an empty string when no window was seen, so the check fails
    // rather than crashing.
    EXPECT_EQ(closer.seenClasses().value(closer.seenClasses().size() - 1),
              QStringLiteral("QMessageBox"));
    EXPECT_EQ(closer.seenTexts().value(0),
              QStringLiteral("Cannot load file \"%1\" as a script: line 2 holds the character "
                             "U+0000 (NUL), which no text script holds. It may not be a text "
                             "file.")
                  .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(form.Memo1->lineCount(), 0);
    EXPECT_TRUE(form.Memo1->script().fileFacts().path.isEmpty());
    // The run button stays enabled because a script had been loaded before the refusal.
    EXPECT_TRUE(form.BitBtnDo->isEnabled());
}

TEST_F(SelectRefusedFile, AMarkedFileWithBytesItsEncodingCannotHoldIsRefusedNamingItsLine)
{
    choose(write(QStringLiteral("first.sql"), "SELECT 1\r\n"));
    ASSERT_EQ(form.Memo1->lineCount(), 1);

    const QString path = write(QStringLiteral("broken.sql"),
                               "\xEF\xBB\xBFSELECT 1;\r\nSELECT N'\xD8\xA7\xC3(';\r\n");
    choose(path, ModalCloser::pressKey(Qt::Key_Return));
    EXPECT_EQ(closer.pending(), 0);
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join(',').toStdString();
    EXPECT_EQ(closer.seenTexts().value(0),
              QStringLiteral("Cannot load file \"%1\" as a script: line 2 holds bytes that are not "
                             "valid UTF-8 (C3 28), though its byte-order mark says UTF-8.")
                  .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(form.Memo1->lineCount(), 0);
    EXPECT_TRUE(form.Memo1->script().fileFacts().path.isEmpty());
}

} // namespace
