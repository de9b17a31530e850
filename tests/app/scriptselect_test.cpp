/*
 * Drives the main window's file button against the real open-file dialog, answered through the
 * closer as a user would. It checks the filters the dialog offers, that cancelling leaves the view
 * and the run button as they were, and that a new file replaces all the shown text. SelectBadFile
 * takes each BadFile entry in turn. Each entry builds its own unreadable file and may hook a step
 * between the dialog closing and the read. The tests then check that the view is emptied, the
 * error text names the file, and the run button keeps its earlier state.
 */
#include "components/scriptview/scriptview.h"
#include "selectfilefixture.h"
#include "tests/support/qstringprint.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Choosing a script through the main window's file button, with the real open-file dialog
// answered as a user would.
class SelectFile : public SelectFileFixture {
protected:
    // Collects each of Memo1's lines in order, so a whole script can be compared in one assertion.
    QStringList shownLines() const
    {
        QStringList lines;
        for (qsizetype i = 0; i < form.Memo1->lineCount(); ++i)
            lines.append(form.Memo1->line(i));
        return lines;
    }

    void loadFirstScript()
    {
        // Three CRLF-ended lines show as three entries without their line endings.
        closer.then(choose(write(QStringLiteral("first.sql"), "SELECT 1\r\nGO\r\nSELECT 2\r\n")));
        clickSelectFile();
        ASSERT_EQ(shownLines(), (QStringList{"SELECT 1", "GO", "SELECT 2"}));
    }
};

TEST_F(SelectFile, DialogOffersTheThreeChoicesWithTheFirstSelected)
{
    QStringList filters;
    QString selected;
    QString title;
    // The handler fills these locals while the modal dialog is open during clickSelectFile, so
    // they are set before the checks below read them.
    closer.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        title = dialog->windowTitle();
        // Rejecting closes the dialog as Cancel, so no file is read.
        dialog->reject();
    });
    clickSelectFile();
    EXPECT_EQ(filters, (QStringList{"Sql script file And Text File (*.SQL *.TXT)",
                                    "Sql Script File (*.sql)", "Text File (*.txt)"}));
    // The expected value holds only the filter's description, without its pattern list.
    EXPECT_EQ(selected, QStringLiteral("Sql script file And Text File")); // as shown
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join(',').toStdString();
}

TEST_F(SelectFile, LoadingEnablesTheRunButtonAndCancelChangesNothing)
{
    // With no script loaded yet, the run button starts disabled, and a cancelled dialog must not
    // enable it.
    EXPECT_FALSE(form.BitBtnDo->isEnabled());
    closer.then([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    clickSelectFile();
    EXPECT_FALSE(form.BitBtnDo->isEnabled());
    EXPECT_EQ(form.Memo1->lineCount(), 0);

    loadFirstScript();
    EXPECT_TRUE(form.BitBtnDo->isEnabled());

    // Cancelling after a load must keep the earlier text and the enabled button.
    closer.then([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    clickSelectFile();
    EXPECT_EQ(shownLines(), (QStringList{"SELECT 1", "GO", "SELECT 2"}));
    EXPECT_TRUE(form.BitBtnDo->isEnabled());
    EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join(',').toStdString();
}

TEST_F(SelectFile, ANewFileReplacesTheWholeText)
{
    loadFirstScript();
    // UTF-8 without a byte-order mark: read as UTF-8, not as 8-bit text.
    closer.then(choose(write(QStringLiteral("second.txt"), "-- \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85")));
    clickSelectFile();
    EXPECT_EQ(shownLines(), QStringList{QString::fromUtf8("-- سلام")});
    EXPECT_TRUE(form.BitBtnDo->isEnabled());
}

// One unreadable-file case. `make` may set `afterwards`, which then runs after the dialog closes.
struct BadFile {
    const char *name;
    // Makes the file in `folder`; returns the path to choose and what happens between the
    // dialog and the read.
    std::function<QString(const QString &folder, std::function<void()> *afterwards)> make;
    QString message; // %1: the path
};

// Found by argument-dependent lookup, so googletest prints a case by its name instead of dumping
// the struct's bytes.
void PrintTo(const BadFile &bad, std::ostream *os)
{
    *os << bad.name;
}

class SelectBadFile : public SelectFile, public ::testing::WithParamInterface<BadFile> {
protected:
    // Chooses the bad file; returns the error box's text.
    QString chooseBadFile()
    {
        std::function<void()> afterwards;
        // `make` may fill `afterwards`. Passing it on to choose runs it after the dialog has
        // accepted the path and before the program opens the file.
        const QString path = GetParam().make(folder.path(), &afterwards);
        closer.then(choose(path, afterwards));
        // Return closes the error box that the failed read raises.
        closer.then(ModalCloser::pressKey(Qt::Key_Return));
        clickSelectFile();
        EXPECT_EQ(closer.pending(), 0);
        EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join(',').toStdString();
        EXPECT_EQ(closer.seenClasses().value(closer.seenClasses().size() - 1),
                  QStringLiteral("QMessageBox"));
        // Returns the expected text, with the path in native separators, for the caller to compare
        // against seenTexts.
        return GetParam().message.arg(QDir::toNativeSeparators(path));
    }
};

// After a good load, a failed one still empties the view but leaves the run button enabled.
TEST_P(SelectBadFile, EmptiesTheViewShowsTheErrorAndKeepsTheRunButton)
{
    loadFirstScript();
    const QString expected = chooseBadFile();
    EXPECT_EQ(closer.seenTexts().value(0), expected);
    EXPECT_EQ(form.Memo1->lineCount(), 0);
    EXPECT_TRUE(form.BitBtnDo->isEnabled());
}

// With nothing loaded before, a failed load must not enable the run button.
TEST_P(SelectBadFile, LeavesTheRunButtonDisabledWhenNothingWasLoaded)
{
    const QString expected = chooseBadFile();
    EXPECT_EQ(closer.seenTexts().value(0), expected);
    EXPECT_EQ(form.Memo1->lineCount(), 0);
    EXPECT_FALSE(form.BitBtnDo->isEnabled());
}

std::vector<BadFile> badFiles()
{
    std::vector<BadFile> files{
        {"RemovedAfterTheDialog",
         [](const QString &folder, std::function<void()> *afterwards) {
             const QString path = QDir(folder).filePath(QStringLiteral("gone.sql"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("SELECT 1");
             *afterwards = [path] { QFile::remove(path); };
             return path;
         },
         QStringLiteral("Cannot open file \"%1\". No such file or directory")},
        {"LargerThanTheProgramLoads",
         [](const QString &folder, std::function<void()> *) {
             // 600 MB without a byte on disk: the size alone refuses it.
             const QString path = QDir(folder).filePath(QStringLiteral("huge.sql"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             // 600,000,000 / 1,048,576 ≈ 572.2 MiB. The limit in the message is 536,870,912 = 512
             // × 1,048,576 bytes.
             EXPECT_TRUE(file.resize(600000000));
             return path;
         },
         QStringLiteral("The file \"%1\" is too large to load: it holds 600,000,000 bytes "
                        "(572.2 MiB); the largest file that can be loaded holds 536,870,912 "
                        "bytes (512.0 MiB).")},
    };
#ifdef Q_OS_UNIX
    // FIFOs come from the POSIX mkfifo, so this case exists only on Unix. mkfifo returns 0 on
    // success.
    files.push_back({"APipe",
                     [](const QString &folder, std::function<void()> *) {
                         const QString path = QDir(folder).filePath(QStringLiteral("pipe.sql"));
                         EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                         return path;
                     },
                     QStringLiteral("Cannot open file \"%1\". It is not a regular file.")});
#endif
    return files;
}

// Names each instance after its case, e.g.
// Files/SelectBadFile.EmptiesTheViewShowsTheErrorAndKeepsTheRunButton/APipe.
INSTANTIATE_TEST_SUITE_P(Files, SelectBadFile, ::testing::ValuesIn(badFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
