// The scroll area a page's content sits in: no frame, no horizontal bar, and a viewport
// that lets the page's own background show through, and no focus of its own; a control
// inside that takes the focus is scrolled into view.
#pragma once

class QScrollArea;

void setUpPageScroll(QScrollArea* scroll);
