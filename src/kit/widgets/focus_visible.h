#pragma once
// Where keyboard focus shows and where it goes when its control goes away.
//
// Focus rings are for the keyboard: a control draws its ring only while showsFocusRing() holds, that is while it
// has focus and the user last moved about with the keyboard (Tab, arrows); a pointer press ends that until the next
// key. When the control that holds focus goes away (hidden, disabled or deleted: a scan ends, a fixed row leaves,
// a card reloads, a dialog closes over a list that changed), focus moves to a neighbour in the same block (the
// nearest card or panel marked with markFocusBlock, else the page), never to an unrelated control such as the
// title bar's buttons.

class QWidget;

namespace vantel::kit {

// Starts following key and pointer input and focus changes (once; installAppStyle does it).
void startFollowingFocus();

// True while the user moves about with the keyboard.
bool keyboardFocusMode();

// True when the widget has focus and its ring should show.
bool showsFocusRing(const QWidget *widget);

// Marks a widget as a block of controls that belong together (a card, a list, a dialog's body).
void markFocusBlock(QWidget *widget);

// Tests: set the input mode as if the user had pressed a key (true) or the pointer (false).
void setKeyboardFocusModeForTests(bool keyboard);

} // namespace vantel::kit
