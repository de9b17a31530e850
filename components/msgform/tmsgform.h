#pragma once

#include "components/msgform/msgtypes.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

// The message dialog component: up to four prepared messages with the settings of the
// window that shows them. Every outcome of the program reaches the user through one.
//
// It owns its four lists, its font and its picture: reading one gives the owned object,
// editable in place; assigning copies into it. The button glyphs are the caller's and must
// outlive every show that uses them.
class TMsgForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(MsgFormTypes::TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(QStringList MessageList1 READ MessageList1 WRITE setMessageList1)
    Q_PROPERTY(QStringList MessageList2 READ MessageList2 WRITE setMessageList2)
    Q_PROPERTY(QStringList MessageList3 READ MessageList3 WRITE setMessageList3)
    Q_PROPERTY(QStringList MessageList4 READ MessageList4 WRITE setMessageList4)
    Q_PROPERTY(bool ScreenCenter READ ScreenCenter WRITE setScreenCenter)
    Q_PROPERTY(bool DefaultSet READ DefaultSet WRITE setDefaultSet)
    Q_PROPERTY(bool Screen640 READ Screen640 WRITE setScreen640)
    Q_PROPERTY(bool MainFormCenter READ MainFormCenter WRITE setMainFormCenter)
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)
    Q_PROPERTY(int TopMsg READ TopMsg WRITE setTopMsg)
    Q_PROPERTY(int LeftMsg READ LeftMsg WRITE setLeftMsg)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(QString dMyCaption1 READ dMyCaption1 WRITE setdMyCaption1)
    Q_PROPERTY(QString dMyCaption2 READ dMyCaption2 WRITE setdMyCaption2)
    Q_PROPERTY(QString dMyCaption3 READ dMyCaption3 WRITE setdMyCaption3)
    Q_PROPERTY(int dMyWidth1 READ dMyWidth1 WRITE setdMyWidth1)
    Q_PROPERTY(int dMyWidth2 READ dMyWidth2 WRITE setdMyWidth2)
    Q_PROPERTY(int dMyWidth3 READ dMyWidth3 WRITE setdMyWidth3)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(MsgFormTypes::TMsgIndex MessageIndex READ MessageIndex WRITE setMessageIndex)
    Q_PROPERTY(MsgFormTypes::TMsgBtn MsgBtn READ MsgBtn WRITE setMsgBtn)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(MsgFormTypes::TMsgPicType MsgPicType READ MsgPicType WRITE setMsgPicType)

public:
    explicit TMsgForm(QObject *owner = nullptr);
    ~TMsgForm() override;

    // Shows the list chosen by MessageIndex in a new modal message window and returns the
    // result of the button or key that closed it, also kept in ModalResult. Writes back
    // Width and Height, and TopMsg and LeftMsg for the 640 x 460 placement.
    TModalResult ShowMessage();
    // 1, 2 and 3 choose the list of that number; any other number the fourth.
    TModalResult ShowMessageIndex(int index);

    // The list a MessageIndex chooses.
    QStringList &messageList(TMsgIndex index);
    const QStringList &messageList(TMsgIndex index) const;

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment value) { m_alignment = value; }

    QStringList &MessageList1() { return m_lists[0]; }
    const QStringList &MessageList1() const { return m_lists[0]; }
    void setMessageList1(const QStringList &lines) { m_lists[0] = lines; }
    QStringList &MessageList2() { return m_lists[1]; }
    const QStringList &MessageList2() const { return m_lists[1]; }
    void setMessageList2(const QStringList &lines) { m_lists[1] = lines; }
    QStringList &MessageList3() { return m_lists[2]; }
    const QStringList &MessageList3() const { return m_lists[2]; }
    void setMessageList3(const QStringList &lines) { m_lists[2] = lines; }
    QStringList &MessageList4() { return m_lists[3]; }
    const QStringList &MessageList4() const { return m_lists[3]; }
    void setMessageList4(const QStringList &lines) { m_lists[3] = lines; }

    bool ScreenCenter() const { return m_screenCenter; }
    void setScreenCenter(bool value) { m_screenCenter = value; }
    bool DefaultSet() const { return m_defaultSet; }
    void setDefaultSet(bool value) { m_defaultSet = value; }
    bool Screen640() const { return m_screen640; }
    void setScreen640(bool value) { m_screen640 = value; }
    // A marker only: it does not affect placement.
    bool MainFormCenter() const { return m_mainFormCenter; }
    void setMainFormCenter(bool value) { m_mainFormCenter = value; }

    // Shown when MsgPicType is Custom.
    QImage &Picture() { return m_picture; }
    const QImage &Picture() const { return m_picture; }
    void setPicture(const QImage &picture) { m_picture = picture; }

    int TopMsg() const { return m_topMsg; }
    void setTopMsg(int value) { m_topMsg = value; }
    int LeftMsg() const { return m_leftMsg; }
    void setLeftMsg(int value) { m_leftMsg = value; }
    int Height() const { return m_height; }
    void setHeight(int value) { m_height = value; }
    int Width() const { return m_width; }
    void setWidth(int value) { m_width = value; }

    QString Title() const { return m_title; }
    void setTitle(const QString &value) { m_title = value; }

    QString dMyCaption1() const { return m_captions[0]; }
    void setdMyCaption1(const QString &value) { m_captions[0] = value; }
    QString dMyCaption2() const { return m_captions[1]; }
    void setdMyCaption2(const QString &value) { m_captions[1] = value; }
    QString dMyCaption3() const { return m_captions[2]; }
    void setdMyCaption3(const QString &value) { m_captions[2] = value; }

    // Not owned: the caller's images; nullptr leaves the button without an image.
    const QImage *dMyGlyph1() const { return m_glyphs[0]; }
    void setdMyGlyph1(const QImage *glyph) { m_glyphs[0] = glyph; }
    const QImage *dMyGlyph2() const { return m_glyphs[1]; }
    void setdMyGlyph2(const QImage *glyph) { m_glyphs[1] = glyph; }
    const QImage *dMyGlyph3() const { return m_glyphs[2]; }
    void setdMyGlyph3(const QImage *glyph) { m_glyphs[2] = glyph; }

    int dMyWidth1() const { return m_widths[0]; }
    void setdMyWidth1(int value) { m_widths[0] = value; }
    int dMyWidth2() const { return m_widths[1]; }
    void setdMyWidth2(int value) { m_widths[1] = value; }
    int dMyWidth3() const { return m_widths[2]; }
    void setdMyWidth3(int value) { m_widths[2] = value; }

    // Stored only: the window is always sized to its text.
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value) { m_autoSize = value; }

    TMsgIndex MessageIndex() const { return m_messageIndex; }
    void setMessageIndex(TMsgIndex value) { m_messageIndex = value; }
    TMsgBtn MsgBtn() const { return m_msgBtn; }
    void setMsgBtn(TMsgBtn value) { m_msgBtn = value; }
    TModalResult ModalResult() const { return m_modalResult; }
    void setModalResult(TModalResult value) { m_modalResult = value; }

    QFont &Font() { return m_font; }
    const QFont &Font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }

    TMsgPicType MsgPicType() const { return m_msgPicType; }
    void setMsgPicType(TMsgPicType value) { m_msgPicType = value; }

private:
    TAlignment m_alignment = TAlignment::taLeftJustify;
    QStringList m_lists[4];
    bool m_screenCenter = true;
    bool m_defaultSet = true;
    bool m_screen640 = true;
    bool m_mainFormCenter = false;
    QImage m_picture;
    int m_topMsg = 100;
    int m_leftMsg = 200;
    int m_height = 120;
    int m_width = 320;
    QString m_title;
    QString m_captions[3];
    const QImage *m_glyphs[3] = {nullptr, nullptr, nullptr};
    int m_widths[3] = {0, 0, 0};
    bool m_autoSize = false;
    TMsgIndex m_messageIndex = TMsgIndex::Msg1;
    TMsgBtn m_msgBtn = TMsgBtn::Ok;
    TModalResult m_modalResult = mrNone;
    QFont m_font;
    TMsgPicType m_msgPicType = TMsgPicType::None;
};

// The list number of ShowMessageIndex as a MessageIndex: 1, 2, 3, else the fourth.
TMsgIndex messageIndexForNumber(int number);
