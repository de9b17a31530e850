#pragma once

#include "components/msgform/msgtypes.h"

#include <QString>

#include <array>
#include <optional>

// The message window's buttons as data: stock roles, the button sets, the keys and the
// rules that adjust the result when the window closes. The window keeps its buttons'
// state in these terms, so the same functions decide what happens on screen.
namespace msgwindow {

enum class StockRole { None, Ok, Cancel, Yes, No };

struct ButtonState {
    bool shown = false;
    StockRole role = StockRole::None;
    TModalResult result = mrNone;
    bool isDefault = false; // Enter presses it when no other button has the focus
    bool isCancel = false;  // Esc presses it
};

// First, second and third button (BitBtnOk, BitBtnCancel, BitBtnClose).
using ButtonStates = std::array<ButtonState, 3>;

// The buttons of a freshly created window: no roles, no flags.
ButtonStates layoutButtonStates();

// Gives a stock role: its default and cancel flags and its result.
void giveRole(ButtonState &button, StockRole role);

// A new image, or a result set directly, ends the stock role; flags and result stay.
void endRole(ButtonState &button);

enum class ButtonImage {
    Layout, // keeps the image the window was laid out with
    Stock,  // the stock image of its role
    NoBmp,  // a copy of the "No" image
};

struct ButtonSetEntry {
    bool shown = false;
    std::optional<StockRole> role;            // given before the caption
    std::optional<TModalResult> directResult; // set directly, which ends any role
    ButtonImage image = ButtonImage::Layout;
    std::optional<QString> caption; // empty optional keeps the layout caption
};

struct ButtonSet {
    std::array<ButtonSetEntry, 3> buttons;
    int count = 1; // k, the number of buttons arranged
};

ButtonSet buttonSetFor(TMsgBtn set);

// Applies a button set to the buttons' states (captions and images are the window's).
void applyButtonSet(ButtonStates &buttons, const ButtonSet &set);

// Custom buttons replace all three images, which ends every stock role.
void applyCustomButtons(ButtonStates &buttons);

// What Esc does: press a shown cancel button, or close with a result.
struct EscAction {
    int pressButton = -1; // 0, 1 or 2; -1 when the window closes with closeResult
    TModalResult closeResult = mrNone;
};
EscAction escAction(const ButtonStates &buttons);

// F2 closes with the first button's result, whatever has the focus.
TModalResult f2Result(const ButtonStates &buttons);

// The two rules that run whenever the window closes with result r, in this order.
TModalResult applyClosingRules(const ButtonStates &buttons, TModalResult r);

// Every way of closing a window and its final result; buttonClicks holds the result of
// pressing each button, or nullopt for a hidden button.
struct Outcomes {
    TModalResult f2 = mrNone;
    TModalResult esc = mrNone;
    TModalResult titleBarClose = mrNone;
    TModalResult enter = mrNone; // the first button has the focus at open
    std::array<std::optional<TModalResult>, 3> buttonClicks;
};

// The button states after a window has been configured for `set`.
ButtonStates configuredButtons(TMsgBtn set, bool defaultSet);

Outcomes outcomesFor(TMsgBtn set, bool defaultSet);

} // namespace msgwindow
