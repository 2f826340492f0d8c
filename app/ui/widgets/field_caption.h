// The caption above (or beside) a field names it: the field's accessible name is the
// caption's text (a hint in the field stays the hint), and a click on the caption puts the
// keyboard in the field, as a click on the field would.
//
//   auto* caption = new QLabel("账号");
//   captionField(caption, edit, "账号");
#pragma once

class QString;
class QWidget;

// caption: a QLabel (it becomes the label's buddy) or any painted caption.
void captionField(QWidget* caption, QWidget* field, const QString& name);
