// The scroll area a page's content sits in: no frame, no horizontal bar, and a viewport
// that lets the page's own background show through.
#pragma once

class QScrollArea;

void setUpPageScroll(QScrollArea* scroll);
