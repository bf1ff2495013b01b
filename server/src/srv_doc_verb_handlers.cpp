// The verb handlers' flows are the holder's; a document without them does nothing for a verb.
#include "vexel_srv_doc.h"

BOOL CVexelSrvDoc::OnSignAll(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnSignSelected(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnVerify(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnVerifyOnly(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnProperties(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnAbout(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnDisplayOptions(MSG*, HWND, LPCRECT) {
    return FALSE;
}
BOOL CVexelSrvDoc::OnSigningModeOptions(MSG*, HWND, LPCRECT) {
    return FALSE;
}
