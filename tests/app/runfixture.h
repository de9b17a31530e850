#pragma once

// The real main window against the stand-in, driven as a user runs a script, and the run
// journal read back from its file.

#include "mainwindowfixture.h"
#include "tests/support/filedialoganswer.h"

#include <QDialog>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

// One record of the journal, by its lines.
struct JournalRecord {
    QStringList lines;
    // The value of the first line "name: value"; empty when there is none.
    QString value(const QString &name) const
    {
        const QString prefix = name + QStringLiteral(": ");
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                return line.sliced(prefix.size());
        }
        return QString();
    }
    QStringList values(const QString &name) const
    {
        QStringList found;
        const QString prefix = name + QStringLiteral(": ");
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                found << line.sliced(prefix.size());
        }
        return found;
    }
    // The lines of the server's messages.
    QStringList messages() const
    {
        QStringList found;
        for (const QString &line : lines) {
            if (line.startsWith(QStringLiteral("Error ")) ||
                line.startsWith(QStringLiteral("Message ")))
                found << line;
        }
        return found;
    }
};

class RunFixture : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // The user's own application data folder, for this test alone.
        ASSERT_TRUE(userData.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
        StartupFixture::SetUp();
        for (const char *company : {"Company1", "Company2"})
            server.createDatabase(QString::fromLatin1(company),
                                  QStringLiteral("CREATE TABLE T(Id INTEGER PRIMARY KEY, "
                                                 "Note TEXT NOT NULL);"));
    }

    void TearDown() override
    {
        form.reset();
        StartupFixture::TearDown();
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    // Writes `bytes` to a file and chooses it with the file button.
    QString chooseFile(const QByteArray &bytes, const QString &name = QStringLiteral("fix.sql"))
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        closer.then(answerFileDialog(path));
        QTest::mouseClick(form->BitBtnSelectFile, Qt::LeftButton);
        EXPECT_TRUE(form->BitBtnDo->isEnabled());
        return path;
    }

    // Queues reading the outcome window's lines (then OK).
    void expectOutcome(QStringList *lines)
    {
        closer.then([lines](QWidget *modal) {
            auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
            ASSERT_NE(label, nullptr) << "not a message window";
            *lines = label->property("caption").toString().split(QLatin1Char('\r'));
            lines->removeLast();
            QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
        });
    }

    // Queues answering a plain message box, keeping its text.
    void expectMessageBox(QString *text)
    {
        closer.then([text](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << "not a message box";
            *text = box->text();
            box->buttons().first()->click();
        });
    }

    // Presses the run button; every queued window must have come.
    QStringList run()
    {
        QStringList lines;
        expectOutcome(&lines);
        QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
        EXPECT_EQ(closer.pending(), 0) << "a queued window never appeared";
        EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
        return lines;
    }

    QStringList rows(const char *company) const
    {
        return server.queryDatabase(QString::fromLatin1(company),
                                    QStringLiteral("SELECT Note FROM T ORDER BY Id"));
    }

    QString programLogs() const { return QDir(folder.path()).filePath(QStringLiteral("Logs")); }

    // The journal files under `dir` (the month's file; one unless a month ended meanwhile).
    static QStringList journalFiles(const QString &dir)
    {
        QStringList files;
        QDirIterator it(dir, {QStringLiteral("ScriptRunner-*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    static QByteArray journalBytes(const QString &dir)
    {
        QByteArray bytes;
        for (const QString &path : journalFiles(dir)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll();
        }
        return bytes;
    }

    // The runs recorded under `dir`: a run that sent its batch has its outcome record's lines
    // after those of its first record.
    static QList<JournalRecord> records(const QString &dir)
    {
        QList<JournalRecord> found;
        const QString text = QString::fromUtf8(journalBytes(dir));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const bool outcome = line.startsWith(QStringLiteral("==== Script run ")) &&
                                 line.endsWith(QStringLiteral(": outcome"));
            if (line.startsWith(QStringLiteral("==== Script run ")) && !outcome)
                found.append(JournalRecord{});
            if (!found.isEmpty())
                found.last().lines << line;
        }
        return found;
    }

    QTemporaryDir userData;

private:
    QByteArray m_oldDataHome;
};
