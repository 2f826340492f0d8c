// Qt's own texts (the file and folder choosers, the standard buttons, the context menus of
// text fields) in Chinese, like the rest of the program, whatever the system's language.
#pragma once

// Loads the toolkit's Chinese catalogue from the program's "translations" folder or, when
// that has none, from the toolkit's own; false when neither holds it (the texts stay
// English). Needs the application object.
bool installQtChineseTranslations();
