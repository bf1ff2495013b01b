// The result codes of the object layer: class and registry lookup, structured storage, automation,
// monikers and self-registration, with the values callers compare against.
#pragma once

#include "corvane/base/types.h"

// Class objects, activation and the runtime.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = hresult(0x80040110);
// The top bit marks a failure, the bits from 16 up name the facility and the low 16 bits hold the
// code: 0x80040111 is failure, facility 4, code 0x0111. Compare the whole value, since the same
// code recurs under other facilities.
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = hresult(0x80040111);
// No registration was found for the class at all, whereas CLASS_E_CLASSNOTAVAILABLE comes from a
// module that was reached but does not serve the class.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = hresult(0x80040154);
inline constexpr HRESULT REGDB_E_READREGDB = hresult(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = hresult(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = hresult(0x80040152);
inline constexpr HRESULT CO_E_NOTINITIALIZED = hresult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = hresult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = hresult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = hresult(0x800401F9);
inline constexpr HRESULT CO_E_OBJNOTREG = hresult(0x800401FB);
inline constexpr HRESULT CO_E_OBJISREG = hresult(0x800401FC);
// The thread already joined with another concurrency model. As this is a failure, the refused
// initialization must not be balanced by an uninitialize call.
inline constexpr HRESULT RPC_E_CHANGED_MODE = hresult(0x80010106);
// Calls into other processes: the peer is gone, what it sent is malformed, it refused a call nested too
// deep, or it did not answer in time.
inline constexpr HRESULT RPC_E_DISCONNECTED = hresult(0x80010108);
inline constexpr HRESULT RPC_E_INVALID_DATAPACKET = hresult(0x80010009);
inline constexpr HRESULT RPC_E_CALL_REJECTED = hresult(0x80010001);
// IRunningObjectTable::IsRunning answers this in place of S_FALSE when a process stays silent, so
// a caller must not read it as "not running".
inline constexpr HRESULT RPC_E_TIMEOUT = hresult(0x8001011F);
// A local server program did not start, or did not offer its class in time.
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = hresult(0x80080005);
// Facility 4 codes from 0x0200 up belong to the interface that returns them, and other interfaces
// reuse the same numbers. This value means a type library failure only when it comes from a
// registration call.
inline constexpr HRESULT SELFREG_E_TYPELIB = hresult(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = hresult(0x80040201);

// Structured storage (facility 3: 0x80030000 | the Windows error number where there is one).
inline constexpr HRESULT STG_E_INVALIDFUNCTION = hresult(0x80030001);
// Windows error 2 (file not found) gives 0x80030000 | 0x02 = 0x80030002.
inline constexpr HRESULT STG_E_FILENOTFOUND = hresult(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = hresult(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = hresult(0x80030004);
inline constexpr HRESULT STG_E_ACCESSDENIED = hresult(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = hresult(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = hresult(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = hresult(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = hresult(0x80030012);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = hresult(0x80030013);
inline constexpr HRESULT STG_E_SEEKERROR = hresult(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = hresult(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = hresult(0x8003001E);
// The low part is hexadecimal: sharing violation is Windows error 32, hence 0x20.
inline constexpr HRESULT STG_E_SHAREVIOLATION = hresult(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = hresult(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = hresult(0x80030050);
// Built from Windows error 87 (0x57), but not equal to E_INVALIDARG, which carries the same code
// under facility 7. A test for one misses the other.
inline constexpr HRESULT STG_E_INVALIDPARAMETER = hresult(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = hresult(0x80030070);
// From here on the codes are storage's own, so the low part can no longer be read as a Windows
// error number.
inline constexpr HRESULT STG_E_ABNORMALAPIEXIT = hresult(0x800300FA);
inline constexpr HRESULT STG_E_INVALIDHEADER = hresult(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = hresult(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = hresult(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = hresult(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = hresult(0x800300FF);
inline constexpr HRESULT STG_E_INUSE = hresult(0x80030100);
inline constexpr HRESULT STG_E_NOTCURRENT = hresult(0x80030101);
inline constexpr HRESULT STG_E_REVERTED = hresult(0x80030102);
inline constexpr HRESULT STG_E_CANTSAVE = hresult(0x80030103);
inline constexpr HRESULT STG_E_OLDFORMAT = hresult(0x80030104);
inline constexpr HRESULT STG_E_OLDDLL = hresult(0x80030105);
inline constexpr HRESULT STG_E_SHAREREQUIRED = hresult(0x80030106);
inline constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = hresult(0x80030107);
inline constexpr HRESULT STG_E_EXTANTMARSHALLINGS = hresult(0x80030108);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = hresult(0x80030109);
// The numbering jumps from 0x0109 to 0x0110, so the block is not contiguous in hexadecimal.
inline constexpr HRESULT STG_E_BADBASEADDRESS = hresult(0x80030110);
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = hresult(0x80030111);
inline constexpr HRESULT STG_E_NOTSIMPLEFORMAT = hresult(0x80030112);
// The top bit is clear, so SUCCEEDED accepts it; only an exact comparison reveals the conversion.
inline constexpr HRESULT STG_S_CONVERTED = hresult(0x00030200);

// Automation.
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hresult(0x80020001);
// DispatchTable::invoke gives this both for an unknown DISPID and for a known member that does not
// answer the requested flags.
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = hresult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = hresult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = hresult(0x80020005);
// DispatchTable::getIDsOfNames also returns this when the member is found but argument names
// follow it: with two names, ids[0] holds the member's DISPID and ids[1] stays DISPID_UNKNOWN.
inline constexpr HRESULT DISP_E_UNKNOWNNAME = hresult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = hresult(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = hresult(0x80020008);
// The member itself failed; the details travel in the EXCEPINFO, not in this code.
inline constexpr HRESULT DISP_E_EXCEPTION = hresult(0x80020009);
// The type was convertible but the value did not fit, unlike DISP_E_TYPEMISMATCH.
inline constexpr HRESULT DISP_E_OVERFLOW = hresult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = hresult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = hresult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = hresult(0x8002000F);

// Monikers and the running object table.
inline constexpr HRESULT MK_E_UNAVAILABLE = hresult(0x800401E3);
// These entries are not in numerical order, so search by value before adding one.
inline constexpr HRESULT MK_E_NOOBJECT = hresult(0x800401E5);
inline constexpr HRESULT MK_E_INVALIDEXTENSION = hresult(0x800401E6);
inline constexpr HRESULT MK_E_NOSTORAGE = hresult(0x800401ED);
inline constexpr HRESULT MK_E_NOINVERSE = hresult(0x800401EC);
inline constexpr HRESULT MK_E_NOTBINDABLE = hresult(0x800401E8);
inline constexpr HRESULT MK_E_SYNTAX = hresult(0x800401E4);
inline constexpr HRESULT MK_E_NOPREFIX = hresult(0x800401EE);
inline constexpr HRESULT MK_E_NOTBOUND = hresult(0x800401E9);
// A success code: 0x000401E2 keeps facility 4 with the top bit clear, so a FAILED test does not
// see it.
inline constexpr HRESULT MK_S_REDUCED_TO_SELF = hresult(0x000401E2);
// The registration did take place, so its cookie still has to be revoked or the table keeps its
// references.
inline constexpr HRESULT MK_S_MONIKERALREADYREGISTERED = hresult(0x000401E7);

// Data transfer.
inline constexpr HRESULT DV_E_FORMATETC = hresult(0x80040064);
// This and the next two single out one field of the requested format, where DV_E_FORMATETC rejects
// the format as a whole.
inline constexpr HRESULT DV_E_TYMED = hresult(0x80040069);
inline constexpr HRESULT DV_E_DVASPECT = hresult(0x8004006B);
inline constexpr HRESULT DV_E_LINDEX = hresult(0x80040068);
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = hresult(0x80040003);
// Also a success, telling the caller that the canonical format equals the one it passed in.
inline constexpr HRESULT DATA_S_SAMEFORMATETC = hresult(0x00040130);
