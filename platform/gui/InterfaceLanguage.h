#pragma once
// Qt's own texts (dialog buttons, the folder chooser, context menus) in the interface's language,
// Chinese, whatever the locale the program was started under.

class QCoreApplication;

namespace platform::gui {

// Loads Qt's Chinese translation from Qt's translations folder into app and makes Chinese the default
// locale. Returns false when the translation is not installed; Qt then keeps its English texts.
bool installInterfaceLanguage(QCoreApplication& app);

}  // namespace platform::gui
