// Makes the picker's painted cards and search field known to assistive technologies.
#pragma once

namespace halvorin::views {

// Installs, once per process, the accessibility of every picker view: the
// search field ("Search windows or apps", its query or "empty") and one
// button per visible card with its label, its "Press n to choose" hint, its
// selected state and a press that acts as a click.
void installPickerAccessibility();

class PickerView;

// The picker holds the keyboard while it is open, though its window never
// becomes active: its search field has the accessible focus, told when the
// picker appears, and each new selection of a card is told as it moves.
void announceSearchFocus(PickerView& view);
void announceSelection(PickerView& view, int card);

} // namespace halvorin::views
