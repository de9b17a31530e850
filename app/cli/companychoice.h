#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace toolkit {
class DataSet;
}

namespace cli {

// A company of the company list (the alias table's row).
struct Company {
    int row = -1;
    QString key;      // AliasID
    QString name;     // DatabaseDesc
    QString database; // DatabaseNames
};

// The companies a run goes to, in order, or why none: a name that fits no company or more
// than one is refused before anything is sent.
struct CompanyChoice {
    QList<Company> companies;
    QString refusal;
};

// From the open alias table: the companies named (each by its key, compared as the window
// locates a key, or by its display name, exactly; a company named twice runs once), or
// every company in the list's order, or, with neither, the company the window starts on
// (the row whose key is `defaultKey`, else the first row).
CompanyChoice chooseCompanies(const toolkit::DataSet &aliases, const QStringList &names,
                              bool allCompanies, const QString &defaultKey);

// `"name" (key K)`, as the output names a company.
QString companyLabel(const Company &company);

} // namespace cli
