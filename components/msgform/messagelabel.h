#pragma once

#include "components/msgform/msgtypes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// Where a line of the message lies against the others: left, right or centred, whatever
// the direction of its first letter.
Qt::Alignment lineAlignment(TAlignment alignment);

// The message window's text block (MsgLabel). Its caption is the message as built: every
// line followed by a carriage return. It sizes itself to its text, draws the lines left to
// right in reading order, aligned against each other as asked, and paints no background.
class MessageLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit MessageLabel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);

    // The caption's lines: split at carriage returns, the one after the last line dropped.
    QStringList lines() const;

    // Width of the widest line and the height of all lines in the label's font.
    QSize textSize() const;

    QSize sizeHint() const override { return textSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void sizeToText();

    QString m_caption;
    TAlignment m_alignment = TAlignment::taLeftJustify;
};
