#include "app/defaultalias.h"
#include "app/tform1.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "connection/dbtable.h"

void TForm1::SelectDefaultAlias()
{
    const QString key = readDefaultAliasKey(defaultAliasFileName());
    // The key goes in as text both times; the table compares it with a numeric AliasID
    // as a number. A miss leaves the first row current.
    ADOTable1->locate(QStringLiteral("AliasID"), key);
    DbLookupComboBoxTnc1->setKeyValue(key);
}
