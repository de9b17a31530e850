#pragma once

#include <QString>

// The hint popup's own text, exactly as the product shows it.
namespace hinttexts {

// CheckBox1: "do not show again".
inline QString dontShowAgain()
{
    return QStringLiteral("ديگر ديده نشود");
}

} // namespace hinttexts
