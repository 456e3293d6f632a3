// Port list, Interface menu and window-close handlers.
#include "app/form_evalq74_main.h"

#include <QImage>

void TFormEvalQ74Main::BuildPortList() {}
void TFormEvalQ74Main::ItemPortClick(QObject*) {}
void TFormEvalQ74Main::ItemCloseClick(QObject*) {}

void TFormEvalQ74Main::FormClose(QObject*)
{
    Link.SuspendTracking();
    Bitmap.reset();
    CloseLoadLog();
}
