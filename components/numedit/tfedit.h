#pragma once

#include "components/numedit/tcustomfedit.h"

// The numeric edit component as window layouts use it: it declares the properties of its
// bases by name and adds no behaviour. Its notifications are the signals inputError
// (OnInputError), changed (OnChange) and keyPressed (OnKeyPress), next to QLineEdit's own.
class TFEdit : public TCustomFEdit {
    Q_OBJECT
    Q_PROPERTY(QWidget *FocusOnEnter1 READ FocusOnEnter1 WRITE setFocusOnEnter1)
    Q_PROPERTY(QWidget *FocusOnEnter2 READ FocusOnEnter2 WRITE setFocusOnEnter2)
    Q_PROPERTY(double FText READ FText WRITE setFText)
    Q_PROPERTY(NumEditTypes::TEditKind Kind READ Kind WRITE setKind)
    Q_PROPERTY(NumEditTypes::TEditKindStr KindStr READ KindStr WRITE setKindStr)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(NumEditTypes::TRangeType RangeType READ RangeType WRITE setRangeType)
    Q_PROPERTY(bool ShowSeprator READ ShowSeprator WRITE setShowSeprator)
    Q_PROPERTY(bool NoDelZero READ NoDelZero WRITE setNoDelZero)

public:
    explicit TFEdit(QWidget *parent = nullptr) : TCustomFEdit(parent) {}
};
