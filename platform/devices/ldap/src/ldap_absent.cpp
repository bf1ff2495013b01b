// A program without the directory client: the query finds no library and does nothing.
#include "corvane/devices/ldap_client.h"

CLDAPLibrary* CLDAPLibrary::New() {
    return nullptr;
}
