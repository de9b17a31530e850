#include "app/companylist.h"
#include "app/form1texts.h"
#include "app/tform1.h"
#include "components/lookup/tdblookupcomboboxtnc.h"
#include "components/msgform/tmsgform.h"
#include "connection/dbconnection.h"
#include "connection/dbtable.h"
#include "toolkit/datasource.h"
#include "toolkit/uifont.h"

#include <QFileDialog>

namespace {
// The settings the three message components share; they differ in alignment, picture
// and lines.
TMsgForm *makeMessageForm(QObject *owner, const char *name, TAlignment alignment,
                          TMsgPicType picture)
{
    auto *form = new TMsgForm(owner);
    form->setObjectName(QLatin1String(name));
    form->setAlignment(alignment);
    form->setScreenCenter(true);
    form->setDefaultSet(true);
    form->setScreen640(false);
    form->setMainFormCenter(false);
    form->setTopMsg(100);
    form->setLeftMsg(200);
    form->setHeight(120);
    form->setWidth(320);
    form->setdMyWidth1(0);
    form->setdMyWidth2(0);
    form->setdMyWidth3(0);
    form->setAutoSize(false);
    form->setMessageIndex(TMsgIndex::Msg1);
    form->setMsgBtn(TMsgBtn::Ok);
    form->setModalResult(0);
    form->setFont(toolkit::uiFont());
    form->setMsgPicType(picture);
    return form;
}
} // namespace

void TForm1::createComponents()
{
    ADOConnection1 = new db::DbConnection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    configureCompanyConnection(*ADOConnection1);

    ADOTable1 = new db::DbTable(this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    configureCompanyTable(*ADOTable1, *ADOConnection1);

    DataSource1 = new toolkit::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(ADOTable1);

    // The company selector lists the alias table and edits nothing. The overlay binds
    // when ListSourceShow is assigned, so it comes after the other three.
    DbLookupComboBoxTnc1->setKeyField(QStringLiteral("aliasID"));
    DbLookupComboBoxTnc1->setListField(QStringLiteral("DatabaseDesc"));
    DbLookupComboBoxTnc1->setListSource(DataSource1);
    DbLookupComboBoxTnc1->setListSourceShow(DataSource1);

    MsgForm1 =
        makeMessageForm(this, "MsgForm1", TAlignment::taLeftJustify, TMsgPicType::Information);
    MsgForm1->MessageList1() = {form1texts::successLine()};

    MsgForm2 = makeMessageForm(this, "MsgForm2", TAlignment::taLeftJustify, TMsgPicType::Error);
    // A failed run writes "error =" and the failure's text into the second and third lines.
    MsgForm2->MessageList1() = {
        form1texts::failureLine(), QString(), QString(), QString(), QString(), QString()};
    MsgForm2->MessageList2() = {form1texts::noFileLine()};

    MsgFormHelp =
        makeMessageForm(this, "MsgFormHelp", TAlignment::taRightJustify, TMsgPicType::Information);
    MsgFormHelp->MessageList1() = form1texts::helpLines();

    MsgFormStop =
        makeMessageForm(this, "MsgFormStop", TAlignment::taRightJustify, TMsgPicType::Confirmation);
    MsgFormStop->setMsgBtn(TMsgBtn::Ok_Cancel);
    MsgFormStop->MessageList1() = {form1texts::stopQuestionLine()};

    // OpenDialog1 is made when the file button is pressed (openDialog()): most starts never
    // choose a file, and a file dialog costs a good part of the start and then reads its
    // folder.
}

QFileDialog *TForm1::openDialog()
{
    // No title, starting folder or default extension; the script filters, the first chosen.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
    OpenDialog1->setNameFilters(form1texts::scriptFileFilters());
    OpenDialog1->setWindowTitle(QString());
    OpenDialog1->selectNameFilter(OpenDialog1->nameFilters().constFirst());
    return OpenDialog1;
}
