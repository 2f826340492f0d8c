// Built into the state's tests so that the header stays widget-free: the state says what
// to show, and only the root includes widgets.
#include "state/nimbrel_app.h"

#ifdef QTWIDGETSGLOBAL_H
#error "nimbrel_app.h pulls in a widget header"
#endif
