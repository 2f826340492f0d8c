// The accessible interface of a text field (QLineEdit, QPlainTextEdit): its text, cursor and
// selection as an assistive tool reads and edits them, its label as its name and its hint as
// its description; asked for the focus, it brings its window forward and takes the keyboard,
// as a button does. Made by the controls' factory (control_accessible.h).
#pragma once

class QAccessibleInterface;
class QWidget;

// An interface for w when it is a text field, else none.
QAccessibleInterface* makeFieldAccessible(QWidget* w);
