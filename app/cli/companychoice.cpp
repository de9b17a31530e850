#include "app/cli/companychoice.h"

#include "toolkit/dataset.h"

#include <algorithm>

namespace cli {

namespace {

const QString keyField = QStringLiteral("AliasID");
const QString nameField = QStringLiteral("DatabaseDesc");
const QString databaseField = QStringLiteral("DatabaseNames");

Company companyAt(const toolkit::DataSet &aliases, int row)
{
    auto field = [&](const QString &name) {
        return aliases.valueText(row, aliases.fieldIndex(name));
    };
    return {row, field(keyField), field(nameField), field(databaseField)};
}

CompanyChoice refused(const QString &why)
{
    return {{}, why};
}

} // namespace

QString companyLabel(const Company &company)
{
    return QStringLiteral("\"%1\" (key %2)").arg(company.name, company.key);
}

CompanyChoice chooseCompanies(const toolkit::DataSet &aliases, const QStringList &names,
                              bool allCompanies, const QString &defaultKey)
{
    for (const QString &field : {keyField, nameField, databaseField}) {
        if (aliases.fieldIndex(field) < 0)
            return refused(QStringLiteral("The company list has no field %1.").arg(field));
    }
    if (aliases.recordCount() == 0)
        return refused(QStringLiteral("The company list is empty: there is no company to run "
                                      "the script on."));
    CompanyChoice choice;
    if (allCompanies) {
        for (int row = 0; row < aliases.recordCount(); ++row)
            choice.companies.append(companyAt(aliases, row));
        return choice;
    }
    if (names.isEmpty()) {
        const int row = aliases.findRow(keyField, defaultKey);
        choice.companies.append(companyAt(aliases, row < 0 ? 0 : row));
        return choice;
    }
    QList<int> chosen;
    for (const QString &name : names) {
        QList<int> rows = aliases.findRows(keyField, name) + aliases.findRows(nameField, name);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        if (rows.isEmpty())
            return refused(
                QStringLiteral("No company has the key or the name \"%1\". Nothing was sent.")
                    .arg(name));
        if (rows.size() > 1) {
            QStringList fits;
            for (const int row : rows)
                fits.append(companyLabel(companyAt(aliases, row)));
            return refused(QStringLiteral("\"%1\" fits %2 companies: %3. Name the one you mean "
                                          "by a key that only it has. Nothing was sent.")
                               .arg(name)
                               .arg(rows.size())
                               .arg(fits.join(QStringLiteral(", "))));
        }
        if (!chosen.contains(rows.first()))
            chosen.append(rows.first());
    }
    for (const int row : chosen)
        choice.companies.append(companyAt(aliases, row));
    return choice;
}

} // namespace cli
