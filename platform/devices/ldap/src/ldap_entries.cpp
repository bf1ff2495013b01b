// Search results as the caller sees them: entries, attributes and binary values.
#include "corvane/devices/ldap_client.h"

#include <strings.h>

CLDAPAttribute::CLDAPAttribute(std::string name, std::vector<std::vector<BYTE>> values)
    : m_name(std::move(name)) {
    for (auto& value : values)
        m_values.push_back(std::make_unique<CLDAPBinaryValue>(std::move(value)));
}

CLDAPBinaryValue* CLDAPAttribute::GetValue(int index) {
    return index >= 0 && size_t(index) < m_values.size() ? m_values[size_t(index)].get() : nullptr;
}

namespace {

// An attribute description without its options, compared without case.
bool SameAttribute(const std::string& description, const char* name) {
    const std::string type = description.substr(0, description.find(';'));
    return strcasecmp(type.c_str(), name) == 0;
}

} // namespace

CLDAPAttribute* CLDAPUser::GetAttribute(const char* name, int index) {
    if (!name)
        return nullptr;
    for (CLDAPAttribute& attribute : m_attributes)
        if (SameAttribute(attribute.GetName(), name) && index-- == 0)
            return &attribute;
    return nullptr;
}

void CLDAPLibrary::Delete(CLDAPLibrary* library) {
    delete library;
}
