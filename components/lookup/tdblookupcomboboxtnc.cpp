#include "components/lookup/tdblookupcomboboxtnc.h"
#include "toolkit/guard.h"

#include "components/lookup/overlayrules.h"
#include "toolkit/dbtext.h"
#include "toolkit/fielddatalink.h"
#include "toolkit/systemcolors.h"

#include <QFrame>
#include <QKeyEvent>

namespace {
// The line box is placed by overlayLine(), which keeps the letters inside the overlay.
constexpr Qt::Alignment kOverlayVertical = Qt::AlignTop;
} // namespace

TDbLookupComboBoxTnc::TDbLookupComboBoxTnc(QWidget *parent)
    : toolkit::DbLookupComboBox(parent), OverlayPanel(new QFrame(this)),
      OverlayText(new toolkit::DbText(OverlayPanel)), ShowLink(new toolkit::FieldDataLink(this))
{
    OverlayPanel->setObjectName(QStringLiteral("OverlayPanel"));
    OverlayPanel->setFrameStyle(QFrame::NoFrame);
    // Qt greys the text of a disabled widget, and the overlay keeps its colours; so instead
    // of being disabled it lets every click through and never takes the focus.
    OverlayPanel->setAttribute(Qt::WA_TransparentForMouseEvents);
    OverlayPanel->setFocusPolicy(Qt::NoFocus);
    OverlayPanel->setAutoFillBackground(true);
    // Roles are inherited from the parent too (a window painted in the button colour):
    // the overlay names its own, so its colours are the ones set here.
    OverlayPanel->setBackgroundRole(QPalette::Window);
    OverlayPanel->setForegroundRole(QPalette::WindowText);
    QPalette panelPalette = OverlayPanel->palette();
    panelPalette.setColor(QPalette::Window, Qt::white);
    OverlayPanel->setPalette(panelPalette);

    OverlayText->setObjectName(QStringLiteral("OverlayText"));
    OverlayText->setAttribute(Qt::WA_TransparentForMouseEvents);
    OverlayText->setFocusPolicy(Qt::NoFocus);
    OverlayText->setAutoFillBackground(false); // the panel's colour shows through
    OverlayText->setBackgroundRole(QPalette::Window);
    OverlayText->setForegroundRole(QPalette::WindowText);
    OverlayText->setAlignment(Qt::AlignLeft | kOverlayVertical);
}

TDbLookupComboBoxTnc::~TDbLookupComboBoxTnc() = default;

toolkit::DataSource *TDbLookupComboBoxTnc::ListSourceShow() const
{
    return ShowLink->dataSource();
}

void TDbLookupComboBoxTnc::setListSourceShow(toolkit::DataSource *source)
{
    // The field the box itself shows, so that box and overlay never disagree.
    const QString field = toolkit::lookupDisplayField(ListField(), KeyField());
    ShowLink->setDataSource(source); // the link lets go of a source that is destroyed
    toolkit::DataSource *listSource = ListSource();
    if (!listSource)
        return;
    OverlayText->setDataSource(listSource);
    OverlayText->setDataField(field);
    listSource->setOnDataChange(m_onDataChange);
}

void TDbLookupComboBoxTnc::setOverlayColors(const QColor &background, const QColor &text)
{
    QPalette p = OverlayPanel->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    OverlayPanel->setPalette(p);
}

void TDbLookupComboBoxTnc::controlEntered()
{
    setOverlayColors(toolkit::activeCaptionColor(), Qt::white);
    toolkit::DbLookupComboBox::controlEntered();
}

void TDbLookupComboBoxTnc::controlExited()
{
    setOverlayColors(toolkit::windowColor(), toolkit::windowTextColor());
    toolkit::DbLookupComboBox::controlExited();
}

void TDbLookupComboBoxTnc::keyPressEvent(QKeyEvent *event)
{
    toolkit::guarded([&] {
        const int key = event->key();
        toolkit::DbLookupComboBox::keyPressEvent(event);
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !ListVisible()) {
            DropDown();
            event->accept();
        }
    });
}

void TDbLookupComboBoxTnc::placeOverlay()
{
    const OverlayGeometry g =
        overlayGeometry(size(), buttonWidth(), layoutDirection() == Qt::RightToLeft, Ctl3D());
    OverlayPanel->setGeometry(g.panel);
    // The text takes its font from the panel, as it takes the overlay colours.
    const OverlayLine line = overlayLine(font(), g.text.height());
    OverlayPanel->setFont(line.font);
    OverlayText->setGeometry(g.text.x(), g.text.y() + line.top, g.text.width(), line.height);
}

void TDbLookupComboBoxTnc::resizeEvent(QResizeEvent *event)
{
    toolkit::guarded([&] {
        placeOverlay();
        toolkit::DbLookupComboBox::resizeEvent(event);
    });
}

void TDbLookupComboBoxTnc::changeEvent(QEvent *event)
{
    toolkit::guarded([&] {
        // The button's side and width follow the reading order and the style as well; the
        // overlay's line follows the font.
        if (event->type() == QEvent::LayoutDirectionChange ||
            event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            placeOverlay();
        toolkit::DbLookupComboBox::changeEvent(event);
    });
}

void TDbLookupComboBoxTnc::showEvent(QShowEvent *event)
{
    toolkit::guarded([&] {
        toolkit::DbLookupComboBox::showEvent(event);
        alignOverlayText();
    });
}

void TDbLookupComboBoxTnc::hideEvent(QHideEvent *event)
{
    toolkit::guarded([&] {
        toolkit::DbLookupComboBox::hideEvent(event);
        alignOverlayText();
    });
}

void TDbLookupComboBoxTnc::alignOverlayText()
{
    const toolkit::DataSource *source = ListSource();
    const toolkit::DataSet *set = source ? source->dataSet() : nullptr;
    if (!set)
        return;
    // The label mirrors the alignment in right-to-left mode, as every label does.
    OverlayText->setAlignment(overlayAlignment(set, ListField()) | kOverlayVertical);
}
