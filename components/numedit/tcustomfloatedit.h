#pragma once

#include "components/numedit/numedittypes.h"

#include <QLineEdit>

// A single-line edit box for one number that keeps its text a well-formed number: it
// filters typed characters, refuses a text with two "-" or two "." (going back to the text
// before and signalling inputError), rewrites the text in the display format after every
// change and, in the negative range, turns a positive entry negative. The number is read
// back from the text with the separators ignored.
//
// The text itself never depends on the machine's locale: "." is the decimal point, "," the
// thousands separator. Persian and Arabic-Indic digits typed on a Persian keyboard layout,
// and the Arabic decimal separator, are taken as "0".."9" and "."; the text holds ASCII.
class TCustomFloatEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TCustomFloatEdit(QWidget *parent = nullptr);

    double GetNumber() const;
    // Writes the number in general notation, then reformats.
    void SetNumber(double value);
    // Rewrites the text in the display format, the caret kept at its distance from the end.
    // Does nothing while the edit box is not placed in a window.
    virtual void Reformat();
    // Restores SavedText and signals inputError.
    virtual void RejectInput();

    bool ShowSeprator() const { return m_showSeprator; }
    void setShowSeprator(bool value);
    bool NoDelZero() const { return m_noDelZero; }
    void setNoDelZero(bool value) { m_noDelZero = value; }
    bool DecimalsAllowed() const { return m_decimalsAllowed; }
    void SetDecimalsAllowed(bool value);
    TRangeType RangeType() const { return m_rangeType; }
    // Switching to the positive or the negative range negates the number shown.
    void setRangeType(TRangeType value);
    // The text to go back to when a change is refused: the text before the last
    // character typed or, for any other edit (paste, delete), the last accepted text.
    const QString &SavedText() const { return m_savedText; }
    // The most characters a person can type or paste; texts written by the program are
    // not cut to it.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int value) { m_maxLength = value; }

signals:
    // A character or a text was refused.
    void inputError();
    // The text changed and was accepted (after any reformatting).
    void changed();
    // A typed character passed the filter. A handler may replace it, or clear it to drop
    // it. Connect directly only.
    void keyPressed(QChar &key);

protected:
    // Runs after every change of the text, whatever caused it.
    virtual void Change();
    // The keystroke filter, for each character typed; clears `key` when it is refused.
    virtual void KeyPress(QChar &key);

    void keyPressEvent(QKeyEvent *event) override;

private:
    void onTextChanged();
    // Sets the text with the caret at the same distance from its end.
    void replaceTextKeepingCaret(const QString &newText);

    bool m_showSeprator = false;
    bool m_noDelZero = false;
    bool m_decimalsAllowed = false;
    TRangeType m_rangeType = TRangeType::rtPositive;
    QString m_savedText;
    int m_maxLength = 14;
};
