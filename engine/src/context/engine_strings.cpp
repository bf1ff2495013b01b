// The engine's string table and its process-wide string buffer.
#include "corvane/base/strings.h"
#include "corvane/engine/messages.h"
#include "corvane/mfc/cstring.h"

#include <memory>

namespace {

// Ids rise down the table, with gaps. File filters are pairs of description and pattern split by
// '|' and closed by "||"; 61463 holds two pairs. Some token messages, such as 61684, end in a
// comma and a blank, and 61716 opens with a line break and "or have", so they read on when joined:
// keep those ends. 61717 to 61727 cover the eleven sets of two or more token types. Counting
// product ID 1, processor 2, smartcard 4 and eToken 8, they run 3, 5, 6, 7, then 9 to 15.
constexpr corvane::StringResource kEngineStrings[] = {
    {18022, "Loading Prk from ASE, please put your card in..."},
    {40277, "This option let you sign the footnote text with its properties, like color, font etc."},
    {40278, "Don't sign "},
    {40279, "Sign header text without its properties."},
    {40280, "Sign all header data - this option alows you to sign header text with its properties like "
            "color, font, etc."},
    {40281, "Sign footnote text without its properties."},
    {40282, "Let signer options - when checked signer can login and change the signable data."},
    {40283, "Set as default - when checked, next time this dialog is being opened it will be set to the last "
            "setting."},
    {40284, "Sign all document data, includes color, font, object, etc."},
    {40285, "Sign footer text without its properties."},
    {40286, "Sign all footer data - this option alows you to sign footer text with its properties like "
            "color, font, etc."},
    {61446, "Problem reading or writing Inkmark data./n Please contact your system manager.\n  ( Serialize "
            "Inkmark Error) "},
    {61447, "There is a problem with the security component.\nPlease contact your system administrator.\n "
            "(Can't Access CSP)"},
    {61449, "There is a problem with the security component.\nPlease contact your system administrator.\n "
            "(Can't Encrypt Data)"},
    {61450, "Problem reading of Inkmark data.\nPlease contact your system administrator.\n (File is not "
            "readable)"},
    {61451, "Problem reading or writing Inkmark data.\nPlease contact your system administrator.\n (Can't "
            "open file)"},
    {61452, "Problem reading or writing Inkmark data.\nPlease contact your system administrator.\n (Invalid "
            "Class Name)"},
    {61453, "Problem writing of Inkmark data."},
    {61454, "There is a problem with the security component.\nPlease contact your system administrator./n "
            "(Can't Decrypt Data)"},
    {61456, "Problem reading or writing Inkmark data.\nPlease contact your system administrator.\n (Count of "
            "Certificates)"},
    {61457, "There is a problem with the certificate information \nPlease contact your system "
            "administrator.\n (Can't Create Certificate)"},
    {61458, "There is a problem with a system.\nPlease contact your system administrator.\n (Registry "
            "Operation Error)"},
    {61460, "There is a problem with the security component.\nPlease contact your system "
            "administrator.\n(Can't Generate Inkmark Keys)"},
    {61461, "The dialog box was canceled by user"},
    {61462, "Save Inkmark file"},
    {61463, "Inkmark files (*.dmk)|*.dmk|All Files (*.*)|*.*||"},
    {61464, "Private key files (*.prk)|*.prk|All Files (*.*)|*.*||"},
    {61465, "Open Private Key File"},
    {61466, "Save Private Key File"},
    {61467, "Choose a Inkmark file"},
    {61468, "View or change Primary Data"},
    {61469, "View or change Certificates"},
    {61470, "Addidtional options page"},
    {61471, "Inkmark preview"},
    {61472, "Corvane Inkmark"},
    {61474, "Please enter the \"display name\"."},
    {61475, "Please input the owner's name."},
    {61476, "Please enter valid start date."},
    {61478, "Please enter valid expire date."},
    {61480, "Please input the user's name."},
    {61481, "The document has been signed."},
    {61482, "There is a problem with the security component.\n (Invalid Inkmark Public Key)"},
    {61483, "Open Inkmark File"},
    {61484, "The Inkmark password you typed is incorrect"},
    {61485, "The password must be at least six characters"},
    {61486, "The new and confirmed passwords are not match. Please type them again."},
    {61487, "Inkmark file name not found. Please verify that path and file name are correct."},
    {61488, "The password is invalid !"},
    {61489, "There is a problem with the security component.\n (Can't Get Private Key)"},
    {61490, "Wrong Inkmark file."},
    {61491,
     "Problem reading or writing Inkmark data.\nPlease contact your system administrator.\n (Can't Get "
     "Inkmark Font Data)"},
    {61492, "There is a problem with the security component.\n (Can't Sign Document)"},
    {61493, "Name of person authorized to issue certificate"},
    {61497, "Owner's comments"},
    {61501, "Name of person that appears on the certificate"},
    {61502, "Public key viewed in hexadecimal form."},
    {61509, "Where to find the Inkmark file"},
    {61511, "Text of watermark that appears behind the Inkmark"},
    {61512, "Authorize the viewer of the Inkmark to suspend watermark"},
    {61522, "   Inkmark"},
    {61532, "Signer's Log-in"},
    {61539, "Status description which appears on the Inkmark"},
    {61543, "Log-in"},
    {61544, " This is your new Inkmark file. Please contact your system administrator to obtain a password."},
    {61547, "Send by E-Mail"},
    {61549, "Problem in sending mail.  Please contact your system administrator."},
    {61550, "Inkmark has been created successfully."},
    {61551, "Certificate files (*.crf)|*.crf|All Files (*.*)|*.*||"},
    {61552, "Save certificate to file"},
    {61554, "Issuer's Corvane certificate data"},
    {61557, " "},
    {61558,
     " To Ostrel Corvane administration - Attached please find a CRF file that has been created by this "
     "Corvane user, representing a certificate issuer in this organization. Please sign it with the "
     "Ostrel private key and return it to me by return email, so I can update my CRF file and have the "
     "red message \"Issuer's Corvane certificate does not indicate reception by Ostrel\" removed"},
    {61560, "The certificate is not signed. \nPlease contact your system administrator."},
    {61562, "Open certificate file"},
    {61563, "Registry has been updated successfully"},
    {61564, "Inkmark file has been updated successfully"},
    {61568, "Issuer's Corvane certifcate is invalid. "},
    {61572, "Treat the certificate as always valid"},
    {61573, "Treat the certificate as valid only this time"},
    {61575, "There is a problem with a system.\nPlease contact your system administrator.\n (Memory "
            "operation error)"},
    {61582, "Watermark options"},
    {61584, "Record of use"},
    {61585, "Corvane creator"},
    {61590, "Name of the person who signs the documents"},
    {61591, "Details which characterize the Inkmark"},
    {61593, "Ostrel Corvane Administration"},
    {61594, "Issuer's Corvane certificate"},
    {61595, "Signer's Corvane certificate"},
    {61596, "Software"},
    {61597, "Ostrel"},
    {61598, "Corvane"},
    {61599, "Certificates"},
    {61603, "DMK editor private key"},
    {61604, "Path name"},
    {61621, " To create Issuer's Corvane certificate, press \"Create\"\n To select your private key file, "
            "press \"Private Key\"\n To continue the application without being able to save Inkmark, press "
            "\"Continue\"\n To import system certificate from registry press \"Import certificate\"\n To "
            "exit the application press \"Exit\""},
    {61622, " To continue the application without being able to save Inkmark, press \"Continue\"\n To exit "
            "the application press \"Exit\""},
    {61623, " You can not save your DMK file: either your Issuer's Corvane certificate was not found or it "
            "has expired or your private key was not found."},
    {61624, " You can not save your DMK file: There is a problem with the security component. Please contact "
            "your system administrator.\n (Can't Access CSP)"},
    {61625, "Show hint"},
    {61626, "Value"},
    {61627, "Issuer's Corvane certificate does not\rindicate reception by Ostrel !!!"},
    {61628, "Corvane.hlp"},
    {61629, "There is a problem with the security component.\n (Can't Sign Certificate)"},
    {61632, "VB and VBA Program Settings"},
    {61633, "Corvane Last Path"},
    {61634, "Display Font Only"},
    {61635, "There is a problem with the certificate information \nPlease contact your system "
            "administrator.\n (Can't Create Certificate list)"},
    {61636, "Certificate index is invalid."},
    {61637, "Public Key is invalid."},
    {61638, "Certificate is not registerd."},
    {61639, "Certificate is invalid."},
    {61640, "Certificate is out of date."},
    {61641, "Certificate is unsigned."},
    {61642, "Certificate has not been initialized."},
    {61643, "Revocation check failed."},
    {61644, "Time validity fail."},
    {61645, "Certificate signature is invalid."},
    {61646, "Certificate issuer not found."},
    {61648, "Certificate is verified by issuer."},
    {61649, "Imported System Certificate"},
    {61650, "Is System Certificate"},
    {61651, "Certificate has been successfuly selected."},
    {61652, "Could not load, or could not find system certificate in registry. Loading Corvane certificates "
            "list instead."},
    {61653, "Loading Corvane certificates list instead."},
    {61656, "Sign - verify text failed, problem with security components."},
    {61657, "Error while writing defaul signable data to registry !"},
    {61658, "Sign Policy"},
    {61659, "Failed loading Private Key from  ASE , put your card and\ntry again, if failed please contact "
            "your system maneger . "},
    {61660, "Failed saving Private Key to ASE, put your card and\ntry again, if failed please contact your "
            "system maneger . "},
    {61661, "Excel Sign Option"},
    {61662, "Value"},
    {61663, "This is a Corvane inkmark. Double click to verify"},
    {61664, "Serial #"},
    {61665, "Description"},
    {61666, "Serial number can not be empty"},
    {61667, "The length of serial number must be even"},
    {61668, "Serial number should be in hex digits only ( 0-9,A-F )"},
    {61670, "Type"},
    {61671, "Windows Product ID"},
    {61672, "Processor Serial Number"},
    {61673, "Smartcard Serial #"},
    {61674, "eToken ID"},
    {61677, "Can not get eToken"},
    {61680, "Can not get Windows product ID"},
    {61681, "An error occured while retrieving the Processor Serial Number"},
    {61682, "You can not use this signature without a valid token"},
    {61683,
     "This inkmark is token-protected.\nThis computer does not have the required Windows Product ID\n You "
     "should either use this inkmark on an authorized Windows system, "},
    {61684, "This inkmark is token-protected.\nThis computer does not have the required Intel Pentium III "
            "Processor Serial Number\nYou should either use this inkmark on the specified computer, "},
    {61685, "This inkmark is token-protected by smartcard which is not present in this computer.\nYou should "
            "either insert an authorized smartcard into the reader, "},
    {61686, "This inkmark is token-protected by  eToken which is not present in this computer.\nYou should "
            "either connect an authorized eToken to the USB port, "},
    {61687, "The smartcard reader is not present in the system"},
    {61688, "Smartcard is not present in the reader. Please put a card to reader"},
    {61689, "Can not read this card. Please put other card to reader"},
    {61690, "Error with smartcard: Unknow Reason"},
    {61691, "User name"},
    {61692, "Processor Serial Number"},
    {61693, "Open text file"},
    {61694, "Save text file"},
    {61695, "Text files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {61696, "ID_File"},
    {61697, "FileID"},
    {61698, "Date"},
    {61700, "Computer name"},
    {61701, "Token"},
    {61702, "Action"},
    {61708, "Processor Serial Number option is turned off. Unit to enable for this operation to succeed"},
    {61709, "Processor Serial Number token is available only on computer with Pentium III processor"},
    {61710,
     "This inkmark is token-protected by Processor Serial Number.\nHowever, the Processor Serial Number is "
     "currently turned off. \nYou should either turn it on, "},
    {61711, "Getting Processor Serial Number failed ( Step 1)"},
    {61712, "Getting Processor Serial Number failed ( Step 2)"},
    {61713,
     "This inkmark is token-protected by smartcard\nHowever, a smartcard reader is not installed on your "
     "system.\nYou should either install a smartcard reader and  insert an authorized smartcard, "},
    {61716, "\nor have the security administrator modify the inkmark."},
    {61717, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Windows Product ID,  Processor Serial Number\n You should either use this inkmark on an "
            "authorized Windows system, \nor on computer with an authorized Pentium III CPU"},
    {61718, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Windows Product ID,  Smartcard\n You should either use this inkmark on an authorized "
            "Windows system, \nor insert an authorized smartcard into the reader, "},
    {61719, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type: Processor Serial Number, Smartcard\n You should either use this inkmark on computer with "
            "an authorized Pentium III CPU, \nor insert an authorized smartcard into the reader, "},
    {61720, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Windows Product ID,  Processor Serial Number, Smartcard\n You should either use this "
            "inkmark on an authorized Windows system, \nor on computer with an authorized Pentium III CPU, "
            "\nor insert an authorized smartcard into the reader, "},
    {61721, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Windows Product ID, eToken\n You should either use this inkmark on an authorized Windows "
            "system, \nor connect an authorized eToken to the USB port "},
    {61722, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type: Processor Serial Number, eToken\n You should either use this inkmark on computer with an "
            "authorized Pentium III CPU, \nor connect an authorized eToken to the USB port, "},
    {61723, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Windows Product ID,  Processor Serial Number, eToken\n You should either use this "
            "inkmark on an authorized Windows system, \nor on computer with an authorized Pentium III CPU, "
            "\nor connect an authorized eToken to the USB port, "},
    {61724, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Smartcard, eToken\n You should either insert an authorized smartcard into the reader, "
            "\nor connect an authorized eToken to the USB port, "},
    {61725, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type:  Windows Product ID, Smartcard, eToken\n You should either use this inkmark on an "
            "authorized Windows system, \nor insert an authorized smartcard into the reader, \nor connect an "
            "authorized eToken to the USB port ,"},
    {61726, "This inkmark is token-protected.\nThis computer does not have any of the required token of "
            "type: Processor Serial Number, Smartcard, eToken\n You should either use this inkmark on "
            "computer with an authorized Pentium III CPU, \nor insert an authorized smartcard into the "
            "reader, \nor connect an authorized eToken to the USB port ,"},
    {61727,
     "This inkmark is token-protected.\nThis computer does not have any of the required token of type:  "
     "Windows Product ID, Processor Serial Number, Smartcard, eToken\n You should either use this inkmark on "
     "an authorized Windows system, \nor on computer with an authorized Pentium III CPU, \nor insert an "
     "authorized smartcard into the reader, \nor connect an authorized eToken to the USB port, "},
    {61728, "Missing token"},
    {61729, "Can not get PSN-Demo token"},
    {61730, "PSN-Demo"},
    {61731,
     "This inkmark is token-protected.\nThis computer does not have the required Processor Serial Number "
     "(Demo)\n You should either use this inkmark on an authorized Processor Serial Number (Demo), "},
    {61738, "X509 Certificate files (*.p7c)|*.p7c|All Files (*.*)|*.*||"},
    {61739, "You can not import certificate from this file.\nThe certificate in this file has expired."},
    {61740, "You can not import certificate from this file.\nThe certificate in this file is invalid."},
    {61741, "Can not connect with this server"},
    {61742, "Can not find at user with this e-mail address"},
    {61743, "Can not get data from this server ( unexpected error )"},
    {61744, "The certificate has been obtained successfully"},
    {61745, "This computer does not have the private key for the required certificate.\n You cannot use this "
            "inkmark to sign a document.\n Please sign the document on a computer that has access to the "
            "proper private key,\n or import the private key to this computer using the browser's export "
            "and import functions."},
    {61746, "There is a problem with the security component.\nPlease contact your system administrator.\n "
            "(Can't create security instance)"},
    {61747, " You can not save your Inkmark: There is a problem with the security component. Please contact "
            "your system administrator.\n (Can't create security interface instance)"},
    {61753, "Signer's X509 certificate"},
    {61754, "The document, or what its inkmark shows, was changed after it was signed, or its signatures are "
            "not this signer's."},
    {61755, "The document was signed in an earlier form: sign again."},
    {61756, "The signatures are not those of the signer whom the inkmark's certificates name."},
    {61757, "The document's text holds a NUL character, which cannot be signed."},
    {61758, "The document's text holds characters that an X509 certificate cannot sign (characters outside "
            "the ANSI code page)."},
    {61759, "The document holds no signature of this inkmark."},
    {61760, "Your changes are applied: the document has been signed again with them."},
    {61761, "Your changes are not applied: what the signatures bind changes only with a new signature of the "
            "document, which was not made."},
    {61771, "The inkmark's issuer is unknown or not trusted on this computer."},
    {61774, "The inkmark's certificates could not be checked."},
    {61775, "Verification failed: this inkmark is not verified."},
    {61776, "The inkmark's issuer is not the issuer registered on this computer under its name or ID."},
};

// Nothing below names this object, yet it must stay: its constructor is the one place where the
// table is handed over, while LoadEngineString asks corvane::loadString by id alone. The table is
// a compile-time constant and so is ready before this constructor runs. The constructor itself may
// run before or after the static initialisers of other source files, because the language leaves
// that order open, so such initialisers should not count on these texts.
const corvane::StringTable engineStrings(kEngineStrings);

} // namespace

// All callers share one buffer, so a result that is needed for longer must be copied at once. If a
// caller keeps the pointer for 61484 and then asks for 61485, the first pointer no longer stands
// for the password message it was fetched for. Two calls among the arguments of one function clash
// in the same way. The buffer is also shared between threads, so a call and the use of its result
// must not overlap with a call on another thread.
const char* LoadEngineString(UINT id) {
    // Made on first use and kept to process exit; the text stays valid until the next call.
    static const auto buffer = std::make_unique<CString>();
    *buffer = CString(corvane::loadString(id));
    // CString converts to a pointer into its own characters, here those of the static buffer.
    // Returning the converted result of loadString directly would give a pointer into a temporary
    // that is gone when the function returns, which is why the text is stored first.
    return *buffer;
}
