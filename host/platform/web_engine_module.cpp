// The web engine as a module of its own: the program loads it when the first page needs a web view,
// so that start-up neither loads nor starts Qt WebEngine.
#include "platform/web_engine_view.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT qv::WebView* quillavernCreateWebView()
{
    return new qv::WebEngineView();
}
