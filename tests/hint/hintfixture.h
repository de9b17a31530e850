#pragma once

#include "components/hint/hintlabel.h"
#include "components/hint/tfrmhint.h"
#include "tests/support/qstringprint.h"
#include "toolkit/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The numeric edit derives from the toolkit's line edit; a class of our own stands in.
class DerivedLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

// A host window "Form1" with a line edit, a derived edit and a memo, shown and active; a
// program folder of our own, with no Options folder unless a test makes it; the popup.
class HintPopupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        toolkit::setProgramFolderForTesting(folder.path());
        host.setObjectName(QStringLiteral("Form1"));
        host.setGeometry(100, 100, 300, 200);
        edit = new QLineEdit(QStringLiteral("12,345"), &host);
        edit->setGeometry(10, 10, 120, 22);
        derivedEdit = new DerivedLineEdit(QStringLiteral("678"), &host);
        derivedEdit->setGeometry(10, 40, 120, 22);
        memo = new QPlainTextEdit(QStringLiteral("first\nsecond"), &host);
        memo->setGeometry(10, 70, 200, 100);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }

    void TearDown() override { toolkit::setProgramFolderForTesting(QString()); }

    void makeOptionsFolder() { ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Options"))); }
    QString iniPath() const { return folder.filePath(QStringLiteral("Options/Hint.INI")); }
    void writeIni(const QByteArray &bytes)
    {
        makeOptionsFolder();
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray iniBytes() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A show call with the main window's arguments unless a test says otherwise.
    struct Show {
        QString title = QStringLiteral("Title :");
        QString body = QStringLiteral("first line\r\nsecond line\r\n");
        QString key = QStringLiteral("Velmorak");
        QWidget *hostForm = nullptr; // the fixture's host
        qint32 closeAfter = 0;
        bool allowDontShow = true;
        bool replaceVisible = true;
        bool focusActive = false;
        quint8 pictureKind = 1;
    };
    void call(const Show &s)
    {
        popup.ShowHintPopup(s.title, s.body, s.key, s.hostForm ? s.hostForm : &host, s.closeAfter,
                            s.allowDontShow, s.replaceVisible, s.focusActive, s.pictureKind);
    }
    // Calls, then waits for the show tick to put the popup on screen.
    bool callAndWaitShown(const Show &s)
    {
        call(s);
        if (!popup.Timer2->isActive())
            return false;
        return QTest::qWaitFor([this] { return popup.isVisible() && !popup.Timer2->isActive(); });
    }

    static void pointerEnters(QWidget *label)
    {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(label, &enter);
    }
    static void pointerLeaves(QWidget *label)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
    }

    QTemporaryDir folder;
    QWidget host;
    QLineEdit *edit = nullptr;
    DerivedLineEdit *derivedEdit = nullptr;
    QPlainTextEdit *memo = nullptr;
    TfrmHint popup;
};
