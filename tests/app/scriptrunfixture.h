#pragma once

// The run button end to end: the real main window against the stand-in, and what the window
// showed while the outcome message was up.

#include "connection/dbquery.h"
#include "mainwindowfixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProgressBar>
#include <QTest>

#include <optional>

// The system's texts, copied once.
const QString kSuccess = QStringLiteral("عمليات با موفقيت انجام شد");
const QString kFailure = QStringLiteral("عمليات با موفقيت انجام نشد");
const QString kErrorEquals = QStringLiteral("خطا =");
const QString kLineEquals = QStringLiteral("سطر =");
const QString kNoFile = QStringLiteral("فايلي انتخاب نشده است");

// What the window showed while an outcome message was up.
struct Outcome {
    QStringList lines; // the message's lines
    bool runEnabled = true;
    bool selectFileEnabled = true;
    bool progressVisible = false;
    int progress = -1;
    std::optional<Qt::CursorShape> cursor; // the application-wide cursor, if any
    bool running = false;
};

class ScriptRunFixture : public MainWindowFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        for (const char *company : {"Company1", "Company2"})
            server.createDatabase(QString::fromLatin1(company),
                                  QStringLiteral("CREATE TABLE T(Id INTEGER, Note TEXT);"));
    }

    // Queues reading the next message window and the main window's state, then OK.
    void expectOutcome(Outcome *outcome)
    {
        closer.then([this, outcome](QWidget *modal) {
            auto *label = modal->findChild<QWidget *>(QStringLiteral("MsgLabel"));
            ASSERT_NE(label, nullptr) << "not a message window";
            QStringList lines = label->property("caption").toString().split(QLatin1Char('\r'));
            lines.removeLast(); // every line ends in CR
            outcome->lines = lines;
            outcome->runEnabled = form->BitBtnDo->isEnabled();
            outcome->selectFileEnabled = form->BitBtnSelectFile->isEnabled();
            outcome->progressVisible = form->ProgressBar1->isVisible();
            outcome->progress = form->ProgressBar1->value();
            if (const QCursor *cursor = QGuiApplication::overrideCursor())
                outcome->cursor = cursor->shape();
            outcome->running = form->isRunning();
            QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
        });
    }

    // Presses the run button and returns what the outcome message showed.
    Outcome run()
    {
        Outcome outcome;
        expectOutcome(&outcome);
        QTest::mouseClick(form->BitBtnDo, Qt::LeftButton);
        EXPECT_EQ(closer.pending(), 0) << "a queued dialog never appeared";
        EXPECT_TRUE(closer.unexpected().isEmpty()) << closer.unexpected().join('\n').toStdString();
        return outcome;
    }

    void expectIdleAfterTheRun()
    {
        EXPECT_TRUE(form->BitBtnDo->isEnabled());
        EXPECT_TRUE(form->BitBtnSelectFile->isEnabled());
        EXPECT_FALSE(form->ProgressBar1->isVisible());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(form->isRunning());
        // The run's command object is released.
        EXPECT_TRUE(form->findChildren<db::DbQuery *>().isEmpty());
    }

    QStringList rows(const char *company) const
    {
        return server.queryDatabase(QString::fromLatin1(company),
                                    QStringLiteral("SELECT Note FROM T ORDER BY rowid"));
    }

    static QStringList failureLines(const QString &text, const QString &line = QString())
    {
        return {kFailure, kErrorEquals, text, line, QString(), QString()};
    }
};
