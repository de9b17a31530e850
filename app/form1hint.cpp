#include "app/form1texts.h"
#include "app/tform1.h"
#include "components/hint/tfrmhint.h"
#include "components/msgform/tmsgform.h"

void TForm1::FormShow()
{
    if (!m_hintPopup)
        return;
    // The help message's lines, each followed by a line break.
    QString helpText;
    for (const QString &line : MsgFormHelp->MessageList1())
        helpText += line + QLatin1String("\r\n");
    // The popup itself leaves the hint out once the user has declined it.
    m_hintPopup->ShowHintPopup(form1texts::hintTitle(), helpText, QStringLiteral("Velmorak"), this,
                               /*CloseAfter=*/0, /*AllowDontShow=*/true, /*ReplaceVisible=*/true,
                               /*FocusActive=*/false, /*PictureKind=*/1);
}
