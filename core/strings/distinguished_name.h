// Directory distinguished names (DNs) as text: the fixed transformations the
// system makes of them.
//
// Only the component types CN, OU and DC are recognised (ignoring case). A
// component boundary is a comma that is not escaped, followed (after any
// blanks) by one of those markers: "CN=Smith, John,OU=Sales" has two
// components, and "CN=x,O=Org" one, whose value is "x,O=Org". A backslash
// escapes the character after it, so an escaped comma never ends a value and
// a value holding "ou=" never starts a component.
#pragma once

#include <vector>

#include "platform/afx/cstring.h"

// The ten characters that are escaped in a DN put into a directory path, in
// this order: \ / # , + ; < = > and the double quote.
const std::vector<CString>& ADDNSpecialCharacters();

// The first component's value (without its three-character marker), escapes
// kept: CN=John Smith,OU=Sales,DC=corp gives "John Smith". A DN with a single
// component gives an empty text.
CString ADDNFirstValue(const CString& dn);
// The DN without its first component: "OU=Sales,DC=corp"; empty when there
// is no second component.
CString ADDNParent(const CString& dn);
// The DN `levels` components up (1 is the parent); empty for levels of 0 or
// less and when the DN has too few components.
CString ADDNAncestor(const CString& dn, int levels);
// The first component's value with its escapes removed: "Smith\, John"
// gives "Smith, John".
CString ADDNFirstValueUnescaped(const CString& dn);
// A value with its escapes removed in one pass: a backslash and two
// hexadecimal digits give that byte (bytes in a row are UTF-8), a backslash
// and any other character give that character.
CString ADDNUnescapeValue(const CString& value);
// A DN made fit to follow "LDAP://": every component's value unescaped and
// escaped again (each special character, and a blank at either end of a
// value, with a backslash; a NUL, and a tab, carriage return or line feed at
// either end, as a backslash and two hexadecimal digits), the markers in
// upper case. Texts that start with "/o=" (a legacy Exchange DN) or "<GUID",
// the text "RootDSE" and texts that do not start with a marker are left as
// they are.
void ADDNNormaliseForPath(CString& dn);
// The value escaped for a DN by the LDAP string rules: \ " + , ; < > = and a
// leading # or blank and a trailing blank get a backslash; a NUL becomes \00,
// and a tab, carriage return or line feed at either end \09, \0D or \0A (a
// directory server drops them there otherwise). ADDNUnescapeValue gives the
// value back exactly.
CString ADDNEscapeValue(const CString& value);
// The names of the containers above and including the object, top down,
// without the domain part: CN=John,OU=Sales,OU=Corp,DC=corp,DC=com gives
// Corp, Sales, John. Escapes are kept.
std::vector<CString> ADDNContainerNames(const CString& dn);
// The alias at the end of a legacy Exchange DN: the text after the last
// "/cn=" (ignoring case); empty without one.
CString ADLegacyDNAlias(const CString& legacyDn);
// The server name inside a mailbox store's DN: the value of the component
// just before "CN=Servers". An empty DN gives an empty name (TRUE); FALSE
// when the DN holds no "CN=Servers" or no server component before it.
BOOL ADStoreDNServerName(const CString& storeDn, CString& server);
