// The accessible interfaces of our own controls and texts.
//
// Buttons (every QAbstractButton but radio and menu buttons, painted or not): Qt's stock
// interface gives a checkable button only a "toggle" action that calls toggle() and emits no
// clicked(), so handlers on clicked() never ran through it. Here every action a button
// offers (press, toggle) runs its click path once; "set focus" gives it the keyboard focus
// in its window.
//
// Texts: an ElidedLabel is a static text named by what it shows; a heading is marked.
//
// Text fields (field_accessible.h) and our windows: while an overlay covers a window, what
// lies beneath it is not in the tree, reports itself hidden and refuses every action.
//
//   auto* chip = new ChoiceChip(...);   // its constructor calls markAsChoice(this)
//   markAsHeading(groupTitle);          // an ElidedLabel
#pragma once

class QAbstractButton;
class QWidget;

// The button means "choose this" (a navigation row, a chip, a segment): it offers press as
// well as toggle, and its owner decides what is chosen, so a chosen one stays chosen.
void markAsChoice(QAbstractButton* button);

// The text titles what follows it (a group of the sidebar, a section of a page). An
// ElidedLabel: for Qt's QLabel and its subclasses Qt's own interface answers.
void markAsHeading(QWidget* label);

// Gives w the keyboard focus as an assistive tool asks: its window comes forward first.
void takeFocusAsked(QWidget* w);

// Called when an overlay opens over window: from then on its tree offers only what is on
// top, and what lies beneath refuses its actions.
void trackOverlays(QWidget* window);

// Makes sure these interfaces are used (and the focus ring's watch of Tab, focus_ring.h),
// once the application exists; the functions above and our buttons' constructors call it
// too.
void installControlAccessibility();
