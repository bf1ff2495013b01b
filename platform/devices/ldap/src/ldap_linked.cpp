// A program that links the directory client gets a library object.
#include "openldap_library.h"

CLDAPLibrary* CLDAPLibrary::New() {
    return new OpenLdapLibrary;
}
