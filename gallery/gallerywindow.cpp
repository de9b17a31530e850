#include "gallery/gallerywindow.h"

#include "components/numedit/tfedit.h"
#include "toolkit/guardedapplication.h"
#include "toolkit/uifont.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

GalleryWindow::GalleryWindow(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Component gallery"));
    setFont(toolkit::uiFont());
    setLayoutDirection(Qt::RightToLeft); // as the program's windows are laid out

    // Made first: the boxes report into it as soon as they are set up.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setLayoutDirection(Qt::LeftToRight);

    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(
        QStringLiteral("Enter moves to the next box; Ctrl+Enter opens the calculator pad."), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    column->addLayout(m_form);

    m_decimal = addEdit(QStringLiteral("Decimal, separators"), QStringLiteral("decimal"));

    TFEdit *whole = addEdit(QStringLiteral("Whole numbers"), QStringLiteral("whole"));
    whole->setKind(TEditKind::kInteger);

    TFEdit *negative = addEdit(QStringLiteral("Negative range"), QStringLiteral("negative"));
    negative->setRangeType(TRangeType::rtNegative);

    TFEdit *disabled =
        addEdit(QStringLiteral("Disabled (skipped by Enter)"), QStringLiteral("disabled"));
    disabled->setFText(1234.5);
    disabled->setEnabled(false);

    TFEdit *allSigns =
        addEdit(QStringLiteral("All signs, no separators, keeps 1.50"), QStringLiteral("allSigns"));
    allSigns->setRangeType(TRangeType::rtAll);
    allSigns->setKindStr(TEditKindStr::NoComma);
    allSigns->setNoDelZero(true);

    m_decimal->setFocusOnEnter1(whole);
    whole->setFocusOnEnter1(negative);
    negative->setFocusOnEnter1(disabled); // disabled: Enter falls back to FocusOnEnter2
    negative->setFocusOnEnter2(allSigns);
    allSigns->setFocusOnEnter1(m_decimal);

    column->addWidget(m_status);
    column->addStretch(1); // room under the boxes for the pad
    m_status->clear();     // setting up the boxes reported into it
    resize(520, 440);
}

TFEdit *GalleryWindow::addEdit(const QString &label, const QString &name)
{
    auto *edit = new TFEdit(this);
    edit->setObjectName(name);
    edit->setMinimumWidth(160);
    m_form->addRow(label, edit);
    connect(edit, &TFEdit::changed, this, [this, edit] {
        toolkit::GuardedApplication::guarded([&] { report(edit, QStringLiteral("value")); });
    });
    connect(edit, &TFEdit::inputError, this, [this, edit] {
        toolkit::GuardedApplication::guarded([&] { report(edit, QStringLiteral("refused")); });
    });
    return edit;
}

void GalleryWindow::report(TFEdit *edit, const QString &event)
{
    m_status->setText(QStringLiteral("%1: %2, text \"%3\", FText %4")
                          .arg(edit->objectName(), event, edit->text())
                          .arg(edit->FText(), 0, 'g', 15));
}
