#pragma once

#include "components/msgform/msgtypes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

// Every way of closing a message window and the result it must give, for each button set
// with the built-in buttons and with custom ones. Written out by hand, not computed.
struct OutcomeRow {
    TMsgBtn set;
    bool defaultSet;
    TModalResult f2;
    TModalResult esc;
    TModalResult titleBarClose;
    std::array<std::optional<TModalResult>, 3> clicks; // nullopt: the button is hidden
};

inline void PrintTo(const OutcomeRow &row, std::ostream *out)
{
    *out << "set " << int(row.set) << (row.defaultSet ? " built-in" : " custom");
}

inline std::vector<OutcomeRow> outcomeTable()
{
    const std::optional<TModalResult> hidden;
    std::vector<OutcomeRow> rows;
    for (bool defaultSet : {true, false}) {
        rows.push_back({TMsgBtn::Ok, defaultSet, 1, 1, 1, {1, hidden, hidden}});
        rows.push_back({TMsgBtn::Ok_Cancel, defaultSet, 1, 2, 2, {1, 2, hidden}});
        rows.push_back({TMsgBtn::Yes_No, defaultSet, 6, 7, 7, {6, 7, hidden}});
        rows.push_back({TMsgBtn::Yes_No_Close, defaultSet, 6, 3, 3, {6, 7, 3}});
    }
    rows.push_back({TMsgBtn::Ok_Cancel_Close, true, 1, 2, 2, {1, 2, 3}});
    // Custom buttons end the stock Cancel role: Cancel, Esc and the close box give 3.
    rows.push_back({TMsgBtn::Ok_Cancel_Close, false, 1, 3, 3, {1, 3, 3}});
    return rows;
}

inline std::string outcomeRowName(const ::testing::TestParamInfo<OutcomeRow> &info)
{
    static const char *names[] = {"Ok", "Ok_Cancel", "Yes_No", "Yes_No_Close", "Ok_Cancel_Close"};
    return std::string(names[int(info.param.set)]) +
           (info.param.defaultSet ? "_DefaultSet" : "_Custom");
}
