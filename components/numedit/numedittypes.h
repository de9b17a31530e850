#pragma once

#include <QObject>

// The enumerated types of the numeric edit controls. Their ordinals are part of the layout
// descriptions that configure the controls, so they never change.
namespace NumEditTypes {
Q_NAMESPACE

// The sign a typed number may take.
enum TRangeType { rtPositive = 0, rtNegative = 1, rtAll = 2 };
Q_ENUM_NS(TRangeType)

// Whether decimals may be typed and are shown.
enum TEditKind { kFloat = 0, kInteger = 1 };
Q_ENUM_NS(TEditKind)

// Whether thousands separators are shown.
enum TEditKindStr { Comma = 0, NoComma = 1 };
Q_ENUM_NS(TEditKindStr)

} // namespace NumEditTypes

using NumEditTypes::TEditKind;
using NumEditTypes::TEditKindStr;
using NumEditTypes::TRangeType;
