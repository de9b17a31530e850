/*
 * Keeps a message dialog's settings and shows the chosen list. ShowMessage builds a TShowMsgForm
 * over the owner's top-level window, lets it read these settings, runs it modally, and stores the
 * result in ModalResult.
 */
#include "components/msgform/tmsgform.h"

#include "components/msgform/tshowmsgform.h"
#include "toolkit/uifont.h"

#include <QWidget>

TMsgForm::TMsgForm(QObject *owner) : QObject(owner), m_font(toolkit::uiFont()) {}

TMsgForm::~TMsgForm() = default;

TMsgIndex messageIndexForNumber(int number)
{
    switch (number) {
    case 1:
        return TMsgIndex::Msg1;
    case 2:
        return TMsgIndex::Msg2;
    case 3:
        return TMsgIndex::Msg3;
    default:
        // 0, negative numbers and numbers above 3 all choose the fourth list.
        return TMsgIndex::Msg4;
    }
}

QStringList &TMsgForm::messageList(TMsgIndex index)
{
    // The enum's ordinals 0 to 3 index the four lists directly.
    return m_lists[int(index)];
}

const QStringList &TMsgForm::messageList(TMsgIndex index) const
{
    return m_lists[int(index)];
}

TModalResult TMsgForm::ShowMessage()
{
    QWidget *ownerWindow = nullptr;
    // An owner that is not a widget, or no owner, leaves the window without a parent.
    if (auto *widget = qobject_cast<QWidget *>(parent()))
        ownerWindow = widget->window();
    TModalResult result = mrNone;
    {
        // One window per show, gone before the result is returned.
        TShowMsgForm window(ownerWindow);
        window.configure(*this);
        result = window.exec();
    }
    m_modalResult = result;
    return result;
}

TModalResult TMsgForm::ShowMessageIndex(int index)
{
    m_messageIndex = messageIndexForNumber(index);
    return ShowMessage();
}
