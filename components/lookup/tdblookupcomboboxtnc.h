#pragma once

#include "toolkit/dblookupcombobox.h"

class QFrame;
namespace toolkit {
class DbText;
class FieldDataLink;
} // namespace toolkit

// The company selector: a lookup combo box whose text area is covered by an overlay that
// always shows the list data set's current record, whoever moved it (a choice in the list,
// the arrow keys, code that locates a record). The overlay is white until the box is first
// focused; then it takes the active caption colour with white text while the box has the
// focus, the window colours after. Up and Down open the list after choosing.
//
// The overlay is bound when `ListSourceShow` is assigned: set `KeyField`, `ListField` and
// `ListSource` first, as the window's layout does.
class TDbLookupComboBoxTnc : public toolkit::DbLookupComboBox {
    Q_OBJECT
public:
    explicit TDbLookupComboBoxTnc(QWidget *parent = nullptr);
    ~TDbLookupComboBoxTnc() override;

    toolkit::DataSource *ListSourceShow() const;
    // Remembers `source`, then, if the box has a list source, binds the overlay to the
    // list source (not to `source`) and makes OnDataChange the list source's own handler.
    void setListSourceShow(toolkit::DataSource *source);

    // Stored only: it reaches the list source at the next ListSourceShow assignment.
    const toolkit::DataChangeEvent &OnDataChange() const { return m_onDataChange; }
    void setOnDataChange(toolkit::DataChangeEvent handler) { m_onDataChange = std::move(handler); }

    // Covers the text area and carries the overlay colours. It takes no focus and no
    // mouse input: a click on it is a click on the box's text area.
    QFrame *const OverlayPanel;
    // Shows the overlay field of the list source's current record.
    toolkit::DbText *const OverlayText;

protected:
    void controlEntered() override;
    void controlExited() override;
    // The overlay shows the text; the box's own would show in the rows round it.
    bool paintsText() const override { return false; }
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeOverlay();
    void alignOverlayText();
    void setOverlayColors(const QColor &background, const QColor &text);

    toolkit::FieldDataLink *const ShowLink;
    toolkit::DataChangeEvent m_onDataChange;
};
