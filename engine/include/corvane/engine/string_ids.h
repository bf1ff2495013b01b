// Ids of the engine's string table: messages, captions, registry names, chooser titles and filters.
#pragma once

#include "corvane/base/types.h"

namespace corvane::engine::ids {

// Failures an inkmark operation leaves in its context.
inline constexpr UINT kSerializeInkmarkError = 61446;
inline constexpr UINT kCantAccessCsp = 61447;
inline constexpr UINT kCantEncryptData = 61449;
inline constexpr UINT kFileNotReadable = 61450;
inline constexpr UINT kCantOpenFile = 61451;
inline constexpr UINT kInvalidClassName = 61452;
inline constexpr UINT kCantWriteData = 61453;
inline constexpr UINT kCantDecryptData = 61454;
inline constexpr UINT kCountOfCertificates = 61456;
inline constexpr UINT kCantCreateCertificate = 61457;
inline constexpr UINT kRegistryOperationError = 61458;
inline constexpr UINT kCantGenerateKeys = 61460;
inline constexpr UINT kDialogCanceled = 61461;
inline constexpr UINT kInkmarkFileNotFound = 61487;
inline constexpr UINT kCantGetPrivateKey = 61489;
inline constexpr UINT kCantGetFontData = 61491;
inline constexpr UINT kCantSignDocument = 61492;
inline constexpr UINT kMailProblem = 61549;
inline constexpr UINT kCertificateNotSigned = 61560;
inline constexpr UINT kIssuerCertificateInvalid = 61568;
inline constexpr UINT kCantSignCertificate = 61629;
inline constexpr UINT kCantCreateCertificateList = 61635;
// Texts of the certificate results 0x80300200..0x8030020A, in that order.
inline constexpr UINT kFirstCertificateErrorText = 61636;
inline constexpr UINT kSystemCertificateMissing = 61652;
inline constexpr UINT kLoadingOwnCertificates = 61653;
inline constexpr UINT kSignVerifyTextFailed = 61656;
inline constexpr UINT kCantLoadKeyFromToken = 61659;
inline constexpr UINT kCantSaveKeyToToken = 61660;
inline constexpr UINT kNoPrivateKeyForCertificate = 61745;
inline constexpr UINT kCantCreateSecurity = 61746;

// Why a document does not verify or a text cannot be signed.
inline constexpr UINT kDocumentChanged = 61754;
inline constexpr UINT kSignedInEarlierForm = 61755;
inline constexpr UINT kNotTheSignersSignatures = 61756;
inline constexpr UINT kTextHoldsNul = 61757;
inline constexpr UINT kTextOutsideX509CodePage = 61758;
inline constexpr UINT kNoSignature = 61759;
// What became of a signer's changes to what the signatures bind, made in a signed document's properties.
inline constexpr UINT kChangesSignedWithDocument = 61760;
inline constexpr UINT kChangesNotApplied = 61761;
// A holder's report that a document's inkmark is not verified, and the reasons only a chain leaves.
inline constexpr UINT kNotVerified = 61775;
inline constexpr UINT kNotVerifiedIssuer = 61771;
inline constexpr UINT kNotVerifiedLookalikeIssuer = 61776;
inline constexpr UINT kNotVerifiedCertificates = 61774;

// Reasons a token reader or the machine check gives.
inline constexpr UINT kCantGetEToken = 61677;
inline constexpr UINT kCantGetProductId = 61680;
inline constexpr UINT kPsnFailed = 61681;
inline constexpr UINT kNoValidToken = 61682;
inline constexpr UINT kProductIdMissing = 61683;
inline constexpr UINT kPsnMissing = 61684;
inline constexpr UINT kSmartcardMissing = 61685;
inline constexpr UINT kETokenMissing = 61686;
inline constexpr UINT kNoSmartcardReader = 61687;
inline constexpr UINT kNoCardInReader = 61688;
inline constexpr UINT kUnreadableCard = 61689;
inline constexpr UINT kSmartcardUnknownError = 61690;
inline constexpr UINT kPsnTurnedOffWhileAdding = 61708;
inline constexpr UINT kPsnNeedsProcessor = 61709;
inline constexpr UINT kPsnTurnedOff = 61710;
inline constexpr UINT kPsnStep1 = 61711;
inline constexpr UINT kPsnStep2 = 61712;
inline constexpr UINT kSmartcardWithoutReader = 61713;
inline constexpr UINT kModifyInkmarkSuffix = 61716;
inline constexpr UINT kMissingTokenCaption = 61728;
inline constexpr UINT kCantGetPsnDemo = 61729;
inline constexpr UINT kPsnDemoMissing = 61731;

// Making and renewing inkmarks: the definitions sheet's caption and its refusal of an empty signer name,
// the new file's mail text, and the successes.
inline constexpr UINT kUserNameMissing = 61480;
inline constexpr UINT kDefinitionsCaption = 61522;
inline constexpr UINT kNewInkmarkMailText = 61544;
inline constexpr UINT kInkmarkCreated = 61550;
inline constexpr UINT kInkmarkFileUpdated = 61564;

// Caption of every engine message box, and the help file.
inline constexpr UINT kCaption = 61472;
inline constexpr UINT kHelpFile = 61628;

// The issuer's certificate: the sheet's caption, the request mail's subject, and what taking a signed
// certificate into use reports.
inline constexpr UINT kIssuerSheetCaption = 61554;
inline constexpr UINT kRequestMailSubject = 61558;
inline constexpr UINT kRegistryUpdated = 61563;

// Registry names.
inline constexpr UINT kRegSoftware = 61596;
inline constexpr UINT kRegMaker = 61597;
inline constexpr UINT kRegProduct = 61598;
inline constexpr UINT kRegCertificates = 61599;
inline constexpr UINT kRegIssuerKey = 61603;
inline constexpr UINT kRegPathName = 61604;
inline constexpr UINT kRegShowHint = 61625;
inline constexpr UINT kRegValue = 61626;
inline constexpr UINT kRegVbSettings = 61632;
inline constexpr UINT kRegLastPath = 61633;
inline constexpr UINT kRegDisplayFontOnly = 61634;
inline constexpr UINT kRegImportedSystemCertificate = 61649;
inline constexpr UINT kRegIsSystemCertificate = 61650;
inline constexpr UINT kRegSignPolicy = 61658;
inline constexpr UINT kRegExcelSignOption = 61661;
inline constexpr UINT kRegExcelSignValue = 61662;
inline constexpr UINT kRegIdFile = 61696;
inline constexpr UINT kRegFileId = 61697;

// File choosers: titles and filters.
inline constexpr UINT kSaveInkmarkTitle = 61462;
inline constexpr UINT kInkmarkFilter = 61463;
inline constexpr UINT kPrivateKeyFilter = 61464;
inline constexpr UINT kOpenPrivateKeyTitle = 61465;
inline constexpr UINT kSavePrivateKeyTitle = 61466;
inline constexpr UINT kOpenInkmarkTitle = 61483;
inline constexpr UINT kCertificateFilter = 61551;
inline constexpr UINT kSaveCertificateTitle = 61552;
inline constexpr UINT kOpenCertificateTitle = 61562;
inline constexpr UINT kOpenTextTitle = 61693;
inline constexpr UINT kSaveTextTitle = 61694;
inline constexpr UINT kTextFilter = 61695;
inline constexpr UINT kX509Filter = 61738;

// Texts of the engine's dialogs: certificate roles and ids, refusals of the certificate page, the
// cannot-save texts, and the results of choosing a system, file or directory certificate.
inline constexpr UINT kEnterDisplayName = 61474;
inline constexpr UINT kEnterOwnerName = 61475;
inline constexpr UINT kEnterStartDate = 61476;
inline constexpr UINT kEnterExpireDate = 61478;
inline constexpr UINT kSendByMail = 61547;
inline constexpr UINT kFirstTabTip = 61557;
inline constexpr UINT kCreatorIdPrefix = 61585;
inline constexpr UINT kAdministrationRole = 61593;
inline constexpr UINT kIssuerRole = 61594;
inline constexpr UINT kSignerRole = 61595;
inline constexpr UINT kCannotSaveChoices = 61621;
inline constexpr UINT kCannotSaveOnlyContinue = 61622;
inline constexpr UINT kCannotSaveNoIssuer = 61623;
inline constexpr UINT kCannotSaveNoCsp = 61624;
inline constexpr UINT kCertificateVerified = 61648;
inline constexpr UINT kCertificateSelected = 61651;
inline constexpr UINT kCertificateFileExpired = 61739;
inline constexpr UINT kCertificateFileInvalid = 61740;
inline constexpr UINT kCannotConnect = 61741;
inline constexpr UINT kNoUserWithMail = 61742;
inline constexpr UINT kNoDataFromServer = 61743;
inline constexpr UINT kCertificateObtained = 61744;
inline constexpr UINT kCannotSaveNoSecurityInstance = 61747;
inline constexpr UINT kSignerX509Role = 61753;

// Texts of the definitions sheet and its pages.
inline constexpr UINT kPrimaryTabTip = 61468;
inline constexpr UINT kCertificateTabTip = 61469;
inline constexpr UINT kOptionsTabTip = 61470;
inline constexpr UINT kPreviewTabTip = 61471;
inline constexpr UINT kCaptionTabTip = 61582;
inline constexpr UINT kDocumentSigned = 61481;
inline constexpr UINT kInvalidInkmarkPublicKey = 61482;
inline constexpr UINT kWrongInkmarkFile = 61490;
inline constexpr UINT kLogIn = 61543;
inline constexpr UINT kIssuerNotReceived = 61627;
inline constexpr UINT kDefaultInkmarkMessage = 61663;
inline constexpr UINT kEventDateColumn = 61698;
inline constexpr UINT kEventUserColumn = 61691;
inline constexpr UINT kEventComputerColumn = 61700;
inline constexpr UINT kEventTokenColumn = 61701;
inline constexpr UINT kEventActionColumn = 61702;
inline constexpr UINT kVerifiedStateText = 40200;
inline constexpr UINT kUnsignedStateText = 40100;
inline constexpr UINT kInvalidStateText = 40300;

} // namespace corvane::engine::ids
