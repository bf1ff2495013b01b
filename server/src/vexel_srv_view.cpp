// The server's view.
#include "vexel_srv_view.h"

void CVexelSrvView::OnDraw(CDC*) {
    // The object draws its inkmark through its server item; the view's window shows nothing of its own.
}
