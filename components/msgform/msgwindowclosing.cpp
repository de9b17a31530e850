/*
 * Decides the message window's buttons and closing results as plain data. configuredButtons starts
 * from the layout states, applies the set for a TMsgBtn, and ends every stock role for custom
 * buttons. outcomesFor then passes each way of closing through applyClosingRules, the same
 * functions the window uses on screen.
 */
#include "components/msgform/msgwindowclosing.h"

#include "components/msgform/msgwindowtexts.h"

namespace msgwindow {

ButtonStates layoutButtonStates()
{
    ButtonStates buttons;
    // Only the first two buttons start shown; the third stays hidden unless a three-button set
    // shows it.
    buttons[0] = {true, StockRole::None, mrOk, false, false};
    buttons[1] = {true, StockRole::None, mrCancel, false, false};
    buttons[2] = {false, StockRole::None, mrAbort, false, false};
    return buttons;
}

void giveRole(ButtonState &button, StockRole role)
{
    button.role = role;
    switch (role) {
    case StockRole::Ok:
        button.isDefault = true;
        button.isCancel = false;
        button.result = mrOk;
        break;
    case StockRole::Cancel:
        button.isDefault = false;
        button.isCancel = true;
        button.result = mrCancel;
        break;
    case StockRole::Yes:
        button.isDefault = true;
        button.isCancel = false;
        button.result = mrYes;
        break;
    case StockRole::No:
        button.isDefault = false;
        button.isCancel = true;
        button.result = mrNo;
        break;
    // None only clears the role; flags and result stay.
    case StockRole::None:
        break;
    }
}

void endRole(ButtonState &button)
{
    button.role = StockRole::None;
}

ButtonSet buttonSetFor(TMsgBtn set)
{
    const ButtonSetEntry hidden{};
    const ButtonSetEntry ok{true, StockRole::Ok, {}, ButtonImage::Stock, kOkCaption};
    const ButtonSetEntry cancel{true, StockRole::Cancel, {}, ButtonImage::Stock, kCancelCaption};
    const ButtonSetEntry yes{true, StockRole::Yes, {}, ButtonImage::Stock, kYesCaption};
    const ButtonSetEntry no{true, StockRole::No, {}, ButtonImage::Stock, kNoCaption};
    // The third button keeps the caption, result and image it was laid out with.
    const ButtonSetEntry close{true, {}, {}, ButtonImage::Layout, {}};

    switch (set) {
    case TMsgBtn::Ok: {
        // The hidden button keeps its Cancel role and result. Esc then closes with mrCancel, and
        // because this button is hidden, the second closing rule turns that into mrOk.
        ButtonSetEntry hiddenCancel = cancel;
        hiddenCancel.shown = false;
        return {{ok, hiddenCancel, hidden}, 1};
    }
    case TMsgBtn::Ok_Cancel:
        return {{ok, cancel, hidden}, 2};
    case TMsgBtn::Yes_No:
        return {{yes, no, hidden}, 2};
    case TMsgBtn::Yes_No_Close: {
        // The result is set directly and there is no role, so this button has no cancel flag. Esc
        // therefore closes with the shown Close button's mrAbort.
        const ButtonSetEntry plainNo{true, {}, mrNo, ButtonImage::NoBmp, kNoCaption};
        return {{yes, plainNo, close}, 3};
    }
    case TMsgBtn::Ok_Cancel_Close:
        return {{ok, cancel, close}, 3};
    }
    // Reached only for a value outside the enum.
    return {{ok, hidden, hidden}, 1};
}

void applyButtonSet(ButtonStates &buttons, const ButtonSet &set)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ButtonSetEntry &entry = set.buttons[i];
        buttons[i].shown = entry.shown;
        // Order matters: a role first sets flags and result, then a direct result or a No image
        // ends the role but keeps those flags.
        if (entry.role)
            giveRole(buttons[i], *entry.role);
        if (entry.directResult) {
            buttons[i].result = *entry.directResult;
            endRole(buttons[i]);
        }
        if (entry.image == ButtonImage::NoBmp)
            endRole(buttons[i]);
    }
}

void applyCustomButtons(ButtonStates &buttons)
{
    for (ButtonState &button : buttons)
        endRole(button);
}

EscAction escAction(const ButtonStates &buttons)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The first shown cancel button in order is pressed; the caller reads its result.
        if (buttons[i].shown && buttons[i].isCancel)
            return {int(i), mrNone};
    }
    return {-1, buttons[2].shown ? buttons[2].result : buttons[1].result};
}

TModalResult f2Result(const ButtonStates &buttons)
{
    return buttons[0].result;
}

TModalResult applyClosingRules(const ButtonStates &buttons, TModalResult r)
{
    // First rule: mrCancel on a window whose second button is not a stock Cancel becomes the third
    // button's result if it is shown, else the second's. With Yes_No_Close, a title-bar close
    // turns mrCancel into mrAbort.
    if (buttons[1].role != StockRole::Cancel && r == mrCancel)
        r = buttons[2].shown ? buttons[2].result : buttons[1].result;
    // Second rule, run after the first: an mrCancel that is still left while the second button is
    // hidden becomes the first button's result.
    if (!buttons[1].shown && r == mrCancel)
        r = buttons[0].result;
    return r;
}

ButtonStates configuredButtons(TMsgBtn set, bool defaultSet)
{
    ButtonStates buttons = layoutButtonStates();
    applyButtonSet(buttons, buttonSetFor(set));
    if (!defaultSet)
        applyCustomButtons(buttons);
    return buttons;
}

Outcomes outcomesFor(TMsgBtn set, bool defaultSet)
{
    const ButtonStates buttons = configuredButtons(set, defaultSet);
    Outcomes outcomes;
    outcomes.f2 = applyClosingRules(buttons, f2Result(buttons));
    const EscAction esc = escAction(buttons);
    const TModalResult escResult =
        esc.pressButton >= 0 ? buttons[std::size_t(esc.pressButton)].result : esc.closeResult;
    outcomes.esc = applyClosingRules(buttons, escResult);
    // A title-bar close enters the rules as mrCancel.
    outcomes.titleBarClose = applyClosingRules(buttons, mrCancel);
    outcomes.enter = applyClosingRules(buttons, buttons[0].result);
    // Hidden buttons keep nullopt.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].shown)
            outcomes.buttonClicks[i] = applyClosingRules(buttons, buttons[i].result);
    }
    return outcomes;
}

} // namespace msgwindow
