/*
 * Implements the Pascal run-time routines a script can call: real maths, string editing, variant
 * arrays, text and untyped files, and console reading and writing. InitPascalLibrary registers
 * them; each routine then takes its arguments from a TZELMethodBody, or as plain typed parameters
 * when it is a Host function. A script file variable holds a script object that owns a
 * TFileWrapper, and its FileKind (0 for text, 1 for untyped) picks the channel that does the work.
 * AssignFile must come first, then Reset, Rewrite or, for text, Append, before any reading or
 * writing, and CloseFile empties the variable again. File failures are raised through IOFail with
 * an in/out code, while arguments of the wrong type raise script errors.
 */
#include "script/imports/IMP_Pascal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "script/core/BASE_CONSTS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/scripter/ZEL_SCRIPTER.h"

ZEL_IMPLEMENT_CLASS(TFileWrapper, u"IMP_Pascal")
ZEL_IMPLEMENT_CLASS(TextFile, u"IMP_Pascal")

namespace {

// Gives the UTF-8 bytes of S, both for the paths handed to fopen and for the text written to
// files.
std::string Utf8Name(const String& S) {
  AnsiString a = StringToUtf8(S);
  return std::string(a.begin(), a.end());
}

// Every failure also leaves its code for IOResult.
[[noreturn]] void IOFail(Integer Code, const String& FileName, const String& What) {
  RaiseInOutError(Code, FileName.empty() ? What : What + u": " + FileName);
}

// A failed fopen of FileName, by its errno.
[[noreturn]] void OpenFail(const String& FileName, int Errno) {
  // The error number comes in as a parameter, so a caller can report a failure it found without
  // fopen, as Append does with ENOENT.
  const Integer code = InOutCodeOfErrno(Errno, FileName);
  IOFail(code, FileName,
         code == ioFileNotFound   ? String(u"File not found")
         : code == ioPathNotFound ? String(u"Path not found")
         : Errno == EACCES        ? String(u"File access denied")
                                  : u"Cannot open file (" + Utf8ToString(std::strerror(Errno)) + u")");
}

}  // namespace

// ---- text files --------------------------------------------------------------------

TZELTextChannel::~TZELTextChannel() {
  // Standard input belongs to the process, so it is left open here.
  if (FFile && !FStd) std::fclose(FFile);
}

// One channel shared by every caller and set up on the first call. FStd makes Open and Close
// return at once, so stdin is neither reopened nor closed.
TZELTextChannel& TZELTextChannel::StdInput() {
  static TZELTextChannel channel;
  if (!channel.FStd) {
    channel.FStd = true;
    channel.FFile = stdin;
    channel.FFileName = u"standard input";
  }
  return channel;
}

// Standard input is reported without a name, since the messages raised for it already say what it
// is.
void TZELTextChannel::Fail(Integer Code, const String& What) const { IOFail(Code, FStd ? String() : FFileName, What); }

// The name may change only while the channel is closed; otherwise the handle and the name in later
// messages would speak of different files.
void TZELTextChannel::Assign(const String& AFileName) {
  if (FFile) Fail(ioAccessDenied, u"File is open");
  FFileName = AFileName;
}

// Opening an open channel closes it first, so Reset after Rewrite goes back to the start of the
// file for reading.
void TZELTextChannel::Open(const char* Mode, bool ForOutput) {
  if (FStd) return;
  if (FFile) {
    std::fclose(FFile);
    // Cleared at once: if the checks below raise, the destructor must not close the same handle a
    // second time.
    FFile = nullptr;
  }
  if (FFileName.empty()) Fail(ioFileNotAssigned, u"File not assigned");
  FFile = std::fopen(Utf8Name(FFileName).c_str(), Mode);
  if (!FFile) OpenFail(FFileName, errno);
  // Set only after a successful open; CheckInput and CheckOutput use it to tell the two directions
  // apart.
  FOutput = ForOutput;
}

void TZELTextChannel::Reset() { Open("rb", false); }
void TZELTextChannel::Rewrite() { Open("wb", true); }
void TZELTextChannel::Append() {
  // Appending needs the file: a missing one is not made here.
  if (!FStd && !FFileName.empty() && !FileExists(FFileName)) OpenFail(FFileName, ENOENT);
  // The mode "ab" would create a missing file, hence the test above. An empty name skips that
  // test, so that Open reports it as not assigned.
  Open("ab", true);
}

void TZELTextChannel::Flush() {
  if (!FFile) Fail(ioFileNotOpen, u"File not open");
  // Only an output stream is flushed, because C leaves fflush undefined for a stream whose last
  // operation was input.
  if (FOutput && std::fflush(FFile) != 0) Fail(ioDiskWriteError, u"Disk write error");
}

void TZELTextChannel::Close() {
  if (FStd) return;
  if (!FFile) Fail(ioFileNotOpen, u"File not open");
  // fclose writes out what is still buffered, so a full disk may first show here. A failed close
  // matters only for output, as an input file has nothing to lose.
  const bool failed = std::fclose(FFile) != 0 && FOutput;
  // The handle is gone even when fclose fails, so it is cleared before the error is raised.
  FFile = nullptr;
  if (failed) Fail(ioDiskWriteError, u"Disk write error");
}

// Guards every reading method, so Peek can rely on FFile being set and open for input.
void TZELTextChannel::CheckInput() {
  if (FStd) {
    // A closed descriptor reads as an error, never as a wait.
    if (fcntl(fileno(FFile), F_GETFD) == -1) Fail(ioFileNotOpen, u"Standard input is closed");
    return;
  }
  if (!FFile) Fail(ioFileNotOpen, u"File not open");
  if (FOutput) Fail(ioNotOpenForInput, u"File not open for input");
}

// Guards both writing methods. Standard input is refused with the code for a file not open for
// output, a closed channel with the code for a file not open.
void TZELTextChannel::CheckOutput() {
  if (!FFile || FStd) Fail(FStd ? ioNotOpenForOutput : ioFileNotOpen, u"File not open");
  if (!FOutput) Fail(ioNotOpenForOutput, u"File not open for output");
}

// Reads one byte and pushes it back, which C guarantees for a single byte. EOF is returned only at
// a true end; a read error raises instead, after clearerr so that the old error is not taken for a
// new one on the next call.
int TZELTextChannel::Peek() {
  const int c = std::fgetc(FFile);
  if (c == EOF) {
    if (std::ferror(FFile)) {
      std::clearerr(FFile);
      Fail(FStd ? ioFileNotOpen : ioReadPastEnd, FStd ? u"Standard input is closed" : u"Disk read error");
    }
    return EOF;
  }
  std::ungetc(c, FFile);
  return c;
}

// The answer needs a look at the next byte, so on standard input this can wait until one arrives.
bool TZELTextChannel::Eof() {
  CheckInput();
  return Peek() == EOF;
}

// The end of the file counts as the end of a line, so a loop up to Eoln also stops on a last line
// without a line break.
bool TZELTextChannel::Eoln() {
  CheckInput();
  const int c = Peek();
  return c == EOF || c == '\n' || c == '\r';
}

// Consumes blanks and line ends before testing, so it moves the position. With "  \n 5" left it
// stops before the 5 and answers false, whereas SeekEoln stops before the line break and answers
// true.
bool TZELTextChannel::SeekEof() {
  CheckInput();
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = Peek()) std::fgetc(FFile);
  return Peek() == EOF;
}

bool TZELTextChannel::SeekEoln() {
  CheckInput();
  for (int c = Peek(); c == ' ' || c == '\t'; c = Peek()) std::fgetc(FFile);
  const int c = Peek();
  return c == EOF || c == '\n' || c == '\r';
}

// Reads up to the line end but leaves it unread. With "ab\r\ncd" the first call gives "ab", and
// further calls give an empty text until SkipLine has moved on. A file at its end also gives an
// empty text, without an error.
String TZELTextChannel::ReadString() {
  CheckInput();
  // Standard input has no Eof test a script could ask: reading it at its end
  // is the script's last read, and an error says so.
  if (FStd && Peek() == EOF) Fail(ioReadPastEnd, u"Read past the end of standard input");
  // The bytes are gathered first and decoded together, since a UTF-8 character may take several of
  // them.
  std::string bytes;
  for (int c = Peek(); c != EOF && c != '\n' && c != '\r'; c = Peek()) bytes.push_back(char(std::fgetc(FFile)));
  return Utf8ToString(bytes);
}

// Moves past the next line end, taking "\n", "\r" and "\r\n" each as one. A last line without a
// line end is skipped to the end of the file.
void TZELTextChannel::SkipLine() {
  CheckInput();
  for (int c = Peek(); c != EOF; c = Peek()) {
    std::fgetc(FFile);
    if (c == '\n') return;
    if (c == '\r') {
      if (Peek() == '\n') std::fgetc(FFile);
      return;
    }
  }
}

// The text goes into the stream's buffer, so a disk error may come up only in Flush or Close. An
// empty text writes nothing but still needs a file open for output.
void TZELTextChannel::Write(const String& Text) {
  CheckOutput();
  const std::string bytes = Utf8Name(Text);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size())
    Fail(ioDiskWriteError, u"Disk write error");
}

void TZELTextChannel::WriteLine() {
  CheckOutput();
  if (std::fputc('\n', FFile) == EOF) Fail(ioDiskWriteError, u"Disk write error");
}

// ---- untyped files -----------------------------------------------------------------

TZELUntypedChannel::~TZELUntypedChannel() {
  if (FFile) std::fclose(FFile);
}

// Opens an existing file for reading and writing and falls back to reading only, so a
// write-protected file can still be read. Neither mode creates a file, and the error reported is
// that of the second attempt.
void TZELUntypedChannel::Reset() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  if (FFileName.empty()) IOFail(ioFileNotAssigned, FFileName, u"File not assigned");
  FFile = std::fopen(Utf8Name(FFileName).c_str(), "r+b");
  if (!FFile) FFile = std::fopen(Utf8Name(FFileName).c_str(), "rb");
  if (!FFile) OpenFail(FFileName, errno);
}

// Creates the file or empties an existing one; the handle can then both write and read back.
void TZELUntypedChannel::Rewrite() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  if (FFileName.empty()) IOFail(ioFileNotAssigned, FFileName, u"File not assigned");
  FFile = std::fopen(Utf8Name(FFileName).c_str(), "w+b");
  if (!FFile) OpenFail(FFileName, errno);
}

void TZELUntypedChannel::Close() {
  if (!FFile) IOFail(ioFileNotOpen, FFileName, u"File not open");
  std::fclose(FFile);
  FFile = nullptr;
}

// ---- the script's view of files ------------------------------------------------------

namespace {

// 0 for an object of class TextFile, 1 for one of class File, -1 otherwise.
Integer FileKindOfObject(const TZELScriptObject& O) {
  // The class record gives the name at first, but a real host instance overrides it with its own
  // class name.
  String name = O.ClassRec ? O.ClassRec->Name : String();
  if (O.Instance && IsObjectInstance(O.Instance)) name = O.Instance->ClassName();
  return SameText(name, u"TextFile") ? 0 : SameText(name, u"File") ? 1 : -1;
}

// The live script object V holds, nullptr when none.
TZELScriptObject* LiveObjectOf(TZELBaseScripter* Scripter, const Variant& V) {
  // A value can outlast its object, so the pointer is used only after the scripter's object list
  // confirms that it is alive.
  auto* s = AsZelScripter(Scripter);
  TZELScriptObject* o = ValueToObject(V);
  return s && o && s->ScriptObjects().IsAlive(o) ? o : nullptr;
}

// The file wrapper V holds, nullptr when it holds none.
TFileWrapper* WrapperOf(TZELBaseScripter* Scripter, const Variant& V) {
  TZELScriptObject* o = LiveObjectOf(Scripter, V);
  // Instance need not be an object with a class, so that is tested before the dynamic_cast.
  return o && o->Instance && IsObjectInstance(o->Instance) ? dynamic_cast<TFileWrapper*>(o->Instance) : nullptr;
}

}  // namespace

// The raising counterpart of WrapperOf: it returns a wrapper or does not return. A file variable
// not yet assigned gives an in/out error, any other value a type error.
TFileWrapper* FileWrapperOf(TZELBaseScripter* Scripter, const Variant& V) {
  if (TFileWrapper* w = WrapperOf(Scripter, V)) return w;
  // A file variable no AssignFile has given a name yet: still empty, or the
  // placeholder object of its declared type.
  const TZELScriptObject* o = LiveObjectOf(Scripter, V);
  if (Dereference(&V)->VType == varEmpty || (o && FileKindOfObject(*o) >= 0))
    IOFail(ioFileNotAssigned, String(), u"File not assigned");
  throw Exception(errIncompatibleTypes);
}

namespace {

TZelScripter& ScripterOf(TZELMethodBody& B) { return ZelScripterOf(B.Scripter); }

// The text-file wrapper P0 names, nullptr when it names none.
TFileWrapper* TextFileWrapperOf(TZELMethodBody& B, Integer I) {
  TFileWrapper* w = WrapperOf(B.Scripter, B.Param(I).AsVariant());
  // An untyped file counts as none, so Write and Read treat it like an ordinary argument.
  return w && w->FileKind == 0 ? w : nullptr;
}

// For the routines that work on text files only; an untyped file raises a type error.
TZELTextChannel& TextChannelOf(TZELMethodBody& B) {
  TFileWrapper* w = FileWrapperOf(B.Scripter, B.Param(0).AsVariant());
  if (w->FileKind != 0) throw Exception(errIncompatibleTypes);
  return w->TextChannel;
}

Double RealArg(TZELMethodBody& B, Integer I) {
  const Variant v = B.Param(I).AsVariant();
  return IsUndefined(v) ? 0.0 : VarToDouble(v);
}

// A real result of a real argument: a NaN or an infinity made of a finite
// argument is the floating-point error the platform raises, not a value.
Double CheckedReal(Double R, Double X) {
  // ArcSin(2) gives a NaN and ends here, and Sinh(1000) overflows and ends on the next line. A NaN
  // argument passes through, and an infinite one may give an infinity, but Sin of infinity still
  // raises.
  if (std::isnan(R) && !std::isnan(X)) throw EInvalidOp(u"Invalid floating point operation");
  if (std::isinf(R) && std::isfinite(X)) throw EOverflow(u"Floating point overflow");
  return R;
}

void SetReal(TZELMethodBody& B, Double R) { B.Result.SetAsVariant(Variant(R)); }

// Turns a function of one real into a script routine. F is a template argument, so each instance
// is a plain function whose address can be registered.
template <Double (*F)(Double)>
void RealFunction(TZELMethodBody& B) {
  const Double x = RealArg(B, 0);
  SetReal(B, CheckedReal(F(x), x));
}

// These thin functions exist because the std ones are overloaded for several types, while the
// template needs one exact signature.
Double DArcCos(Double X) { return std::acos(X); }
Double DArcTan(Double X) { return std::atan(X); }
Double DArcSin(Double X) { return std::asin(X); }
Double DCos(Double X) { return std::cos(X); }
Double DTan(Double X) { return std::tan(X); }
Double DSin(Double X) { return std::sin(X); }
Double DCosh(Double X) { return std::cosh(X); }
Double DTanh(Double X) { return std::tanh(X); }
Double DSinh(Double X) { return std::sinh(X); }
Double DSqr(Double X) { return X * X; }

void DoArcTan2(TZELMethodBody& B) {
  const Double y = RealArg(B, 0), x = RealArg(B, 1);
  // No CheckedReal is needed: atan2 is finite for all arguments that are not NaN, including 0 and
  // 0.
  SetReal(B, std::atan2(y, x));
}

// Shared by Inc and Dec. Both are registered with -1 parameters, so the count of one or two is
// checked here. The step defaults to 1, and an undefined variable counts as 0: Inc makes it 1, Dec
// makes it -1.
void StepBy(TZELMethodBody& B, bool Up) {
  if (B.ParamCount < 1) RaiseScriptFailure(errNotEnoughParameters);
  if (B.ParamCount > 2) RaiseScriptFailure(errTooManyParameters);
  const Variant x = B.Param(0).AsVariant();
  const Variant n = B.ParamCount == 2 ? B.Param(1).AsVariant() : Variant(Integer(1));
  Variant r;
  if (Up)
    VarAdd(r, IsUndefined(x) ? Variant(Integer(0)) : x, n);
  else
    VarSub(r, IsUndefined(x) ? Variant(Integer(0)) : x, n);
  B.Param(0).SetAsVariant(r);
}
void DoInc(TZELMethodBody& B) { StepBy(B, true); }
void DoDec(TZELMethodBody& B) { StepBy(B, false); }

void DoPos(TZELMethodBody& B) {
  const String sub = B.Param(0).AsString(), s = B.Param(1).AsString();
  // find would report an empty text at position 0 and so give 1; Pos has to give 0 for it.
  // Otherwise the position counts from 1: "lo" in "hello" is found at 3 and gives 4.
  const size_t at = sub.empty() ? String::npos : s.find(sub);
  B.Result.SetAsVariant(Variant(Integer(at == String::npos ? 0 : Integer(at) + 1)));
}

void DoCopy(TZELMethodBody& B) {
  const String s = B.Param(0).AsString();
  Int64 index = B.Param(1).AsInteger(), count = B.Param(2).AsInteger();
  const Int64 len = Int64(s.size());
  // A start before the text moves to 1 without shortening count, so Copy('hello', -1, 2) gives
  // "he".
  if (index < 1) index = 1;
  if (index > len || count <= 0) {
    B.Result.SetAsString(String());
    return;
  }
  // Cuts count to what is left: for "hello" from 4 with count 10 it becomes min(10, 5 - 4 + 1) =
  // 2, giving "lo". Int64 keeps the sum from overflowing.
  count = std::min(count, len - index + 1);
  B.Result.SetAsString(s.substr(size_t(index - 1), size_t(count)));
}

void DoDelete(TZELMethodBody& B) {
  String s = B.Param(0).AsString();
  const Int64 index = B.Param(1).AsInteger();
  Int64 count = B.Param(2).AsInteger();
  const Int64 len = Int64(s.size());
  // Unlike Copy, a start below 1 is not moved: nothing is deleted. Delete of 3 characters from 2
  // in "hello" erases from offset 1 and leaves "ho".
  if (index >= 1 && index <= len && count > 0) {
    count = std::min(count, len - index + 1);
    s.erase(size_t(index - 1), size_t(count));
  }
  B.Param(0).SetAsString(s);
}

void DoInsert(TZELMethodBody& B) {
  const String source = B.Param(0).AsString();
  String s = B.Param(1).AsString();
  Int64 index = B.Param(2).AsInteger();
  if (!source.empty()) {
    if (index < 1) index = 1;
    // A position past the end appends: for "abc" and index 9 it becomes 4, which is offset 3.
    // Index 3 is still inside and inserts before the "c".
    if (index > Int64(s.size())) index = Int64(s.size()) + 1;
    s.insert(size_t(index - 1), source);
  }
  B.Param(1).SetAsString(s);
}

void DoOrd(TZELMethodBody& B) {
  const Variant arg = B.Param(0).AsVariant();
  // The argument may be a reference to a variable, so the type is judged on the value behind it.
  const Variant& v = *Dereference(&arg);
  if (v.VType == varString || v.VType == varOleStr) {
    const String s = VarToStr(v);
    // Ord of the empty text is 0; a character beyond the byte range keeps its
    // whole code.
    const Integer code = s.empty() ? 0 : Integer(s[0]);
    // The type of the result follows its size: "A" gives 65 as a Byte, while U+0416 gives 1046 as
    // an Integer.
    B.Result.SetAsVariant(code <= 255 ? Variant(Byte(code)) : Variant(code));
    return;
  }
  B.Result.SetAsVariant(Variant(B.Param(0).AsInteger()));
}

// ---- host routines -------------------------------------------------------------------

Variant HostAbs(const Variant& X) { return Variant(std::fabs(IsUndefined(X) ? 0.0 : VarToDouble(X))); }
Variant HostExp(const Variant& X) {
  const Double x = IsUndefined(X) ? 0.0 : VarToDouble(X);
  return Variant(CheckedReal(std::exp(x), x));
}
Variant HostLn(const Variant& X) {
  const Double x = IsUndefined(X) ? 0.0 : VarToDouble(X);
  // Tested first because log(0) is minus infinity, which CheckedReal would report as an overflow.
  // A negative argument gives a NaN and so an invalid operation.
  if (x == 0) throw EZeroDivide(u"Floating point division by zero");
  return Variant(CheckedReal(std::log(x), x));
}

// The whole value of a real that fits 64 bits; anything else (too large, not a
// number) is the platform's integer overflow.
Int64 CheckedInt64(Double X) {
  // The upper bound is exclusive, since 2^63 itself no longer fits. The negated test also catches
  // a NaN, for which both comparisons are false. It must precede the cast, which is undefined for
  // values out of range.
  if (!(X >= -9223372036854775808.0 && X < 9223372036854775808.0)) throw EIntOverflow(u"Integer overflow");
  return Int64(X);
}
Int64 HostTrunc(const Variant& X) {
  const Variant& v = *Dereference(&X);
  // Whole numbers skip the way through Double, which holds only 53 bits exactly: 9007199254740993
  // would come back as 9007199254740992.
  if (v.VType == varInt64 || VarIsOrdinal(v)) return VarToInt64(v);
  return CheckedInt64(std::trunc(IsUndefined(v) ? 0.0 : VarToDouble(v)));
}
Integer HostRandom(Integer Range) { return Random(Range); }
Char HostChr(Byte X) { return Char(X); }
// nearbyint follows the current rounding mode; in the default one halves go to the even neighbour,
// so 2.5 gives 2 and 3.5 gives 4.
Int64 HostRound(Double X) { return CheckedInt64(std::nearbyint(X)); }
// Drops the fraction towards zero but stays a real, so -2.7 gives -2.0 and no range check is
// needed.
Double HostInt(Double X) { return std::trunc(X); }

Variant HostVarArrayCreate(std::vector<Integer> Bounds, Integer VarType) {
  // Bounds are pairs of low and high, one pair per dimension, so an odd or empty list is refused.
  // The call below passes the count of numbers, not of dimensions: 4 for a two-dimensional array.
  if (Bounds.empty() || Bounds.size() % 2 != 0) throw EVariantArrayCreateError(u"Error creating variant or safe array");
  return VarArrayCreate(Bounds.data(), Integer(Bounds.size()), TVarType(VarType));
}
Variant HostVarArrayOf(std::vector<Variant> Values) { return VarArrayOf(Values.data(), Integer(Values.size())); }
// This and the next three look through a reference first, so that an array held in a script
// variable is examined itself.
Integer HostVarArrayDimCount(const Variant& A) { return VarArrayDimCount(*Dereference(&A)); }
Integer HostVarArrayLowBound(const Variant& A, Integer Dim) { return VarArrayLowBound(*Dereference(&A), Dim); }
Integer HostVarArrayHighBound(const Variant& A, Integer Dim) { return VarArrayHighBound(*Dereference(&A), Dim); }
bool HostVarIsArray(const Variant& A) { return VarIsArray(*Dereference(&A)); }

// ---- files ---------------------------------------------------------------------------

void DoAssignFile(TZELMethodBody& B) {
  TZelScripter& s = ScripterOf(B);
  const Variant arg = B.Param(0).AsVariant();
  const Variant& current = *Dereference(&arg);
  // A variable that holds no object yet becomes a text file; only one whose object is of class
  // File gets kind 1.
  Byte kind = 0;
  if (TZELScriptObject* o = ValueToObject(current)) {
    const Integer k = FileKindOfObject(*o);
    if (k < 0) throw Exception(errIncompatibleTypes);
    kind = Byte(k);
    // A placeholder made for the variable goes; a class object lives on.
    if (!o->IsClassObject && o->Collectable) s.ScriptObjects().FreeObject(o);
  }
  const String fileName = B.Param(1).AsString();
  // The unique_ptr keeps the wrapper until the script object takes it over, so an exception in
  // between does not leak it.
  auto wrapper = std::make_unique<TFileWrapper>(kind);
  if (kind == 0)
    wrapper->TextChannel.Assign(fileName);
  else
    wrapper->FileChannel.Assign(fileName);
  TZELScriptObject* o = s.ScriptObjects().NewObject(s.FindClassByName(u"TFileWrapper"), 1);
  o->Instance = wrapper.release();
  // From here the script object owns the wrapper, so freeing the object also ends the channel,
  // whose destructor closes an open file.
  o->OwnsInstance = true;
  B.Param(0).SetAsVariant(o->ToValue());
}

// The method to call is a template argument, so each test becomes a separate plain function that
// can be registered; TextOp does the same for methods without a result.
template <bool (TZELTextChannel::*Test)()>
void TextTest(TZELMethodBody& B) {
  B.Result.SetAsBoolean((TextChannelOf(B).*Test)());
}

template <void (TZELTextChannel::*Op)()>
void TextOp(TZELMethodBody& B) {
  (TextChannelOf(B).*Op)();
}

// Reset, Rewrite and CloseFile accept both kinds of file, so they choose the channel here instead
// of going through TextChannelOf.
void DoReset(TZELMethodBody& B) {
  TFileWrapper* w = FileWrapperOf(B.Scripter, B.Param(0).AsVariant());
  if (w->FileKind == 0)
    w->TextChannel.Reset();
  else
    w->FileChannel.Reset();
}

void DoRewrite(TZELMethodBody& B) {
  TFileWrapper* w = FileWrapperOf(B.Scripter, B.Param(0).AsVariant());
  if (w->FileKind == 0)
    w->TextChannel.Rewrite();
  else
    w->FileChannel.Rewrite();
}

// Afterwards the variable is empty and the file name is gone, so the script needs a new AssignFile
// before it can use the variable again.
void DoCloseFile(TZELMethodBody& B) {
  TZelScripter& s = ScripterOf(B);
  const Variant v = B.Param(0).AsVariant();
  TFileWrapper* w = FileWrapperOf(B.Scripter, v);
  // The wrapper goes whether or not the close succeeded: the variable must
  // not keep a handle the script can no longer use.
  struct TRelease {
    TZelScripter& S;
    TZELScriptObject* O;
    TZELParameter& P;
    // Runs on return as well as when Close raises. The object may be freed no earlier, because w
    // is the instance it owns and Close still works on it.
    ~TRelease() {
      S.ScriptObjects().FreeObject(O);
      P.SetAsVariant(Variant());
    }
  } release{s, ValueToObject(v), B.Param(0)};
  if (w->FileKind == 0)
    w->TextChannel.Close();
  else
    w->FileChannel.Close();
}

// ---- console -------------------------------------------------------------------------

String JoinTexts(TZELMethodBody& B, Integer From) {
  String text;
  for (Integer i = From; i < B.ParamCount; ++i) text += B.Param(i).AsString();
  return text;
}

void Write(TZELMethodBody& B, bool EndLine) {
  // Only the first argument can name the file. If it is no text file, it is printed together with
  // the others.
  if (B.ParamCount > 0)
    if (TFileWrapper* w = TextFileWrapperOf(B, 0)) {
      w->TextChannel.Write(JoinTexts(B, 1));
      if (EndLine) w->TextChannel.WriteLine();
      return;
    }
  const String text = JoinTexts(B, 0);
  TZelScripter& s = ScripterOf(B);
  if (s.OnPrint) {
    s.OnPrint(s, text);
    // The handler gets the line end as a call of its own, and as "\r\n", while WriteLine puts a
    // single "\n" into files.
    if (EndLine) s.OnPrint(s, u"\r\n");
  } else {
    // Without a handler the whole text is one message, so write and writeln act alike.
    ShowEngineMessage(text);
  }
}
void DoWrite(TZELMethodBody& B) { Write(B, false); }
void DoWriteln(TZELMethodBody& B) { Write(B, true); }

// Stores Text into the argument as the type of its current value.
void StoreRead(TZELParameter& P, const String& Text) {
  // The value the variable holds now decides the conversion: reading " 42 " gives the Integer 42
  // where it held an integer, 42.0 where it held a real, and the text unchanged where it was
  // empty, null or a string.
  const Variant arg = P.AsVariant();
  const Variant& v = *Dereference(&arg);
  switch (v.VType) {
    case varEmpty: case varNull: case varString: case varOleStr: P.SetAsString(Text); return;
    default: break;
  }
  // A number read from text that holds none is an input error of its own.
  try {
    switch (v.VType) {
      case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
        P.SetAsVariant(Variant(StrToInt(Trim(Text))));
        return;
      case varSingle: case varDouble: case varCurrency: P.SetAsVariant(Variant(Double(StrToFloat(Trim(Text))))); return;
      case varInt64: P.SetAsVariant(Variant(StrToInt64(Trim(Text)))); return;
      default: break;
    }
  } catch (const EConvertError& E) {
    RaiseInOutError(ioInvalidNumericInput, E.Message);
  }
  // Reached for the remaining types, such as dates and booleans, which cannot be read from text
  // here.
  RaiseScriptFailure(errIncompatibleTypes);
}

void Read(TZELMethodBody& B, bool Line) {
  if (B.ParamCount > 0)
    if (TFileWrapper* w = TextFileWrapperOf(B, 0)) {
      // With Line each variable takes a line of its own: readln(f, a, b) on "1\n2\n" gives 1 and
      // 2. Without it the position stays before the line end.
      for (Integer i = 1; i < B.ParamCount; ++i) {
        const String text = w->TextChannel.ReadString();
        // The line is skipped before the text is converted, so after a bad number the file already
        // stands at the next line.
        if (Line) w->TextChannel.SkipLine();
        StoreRead(B.Param(i), text);
      }
      // readln with only the file has no variable to read into but still moves one line on.
      if (Line && B.ParamCount == 1) w->TextChannel.SkipLine();
      return;
    }
  TZelScripter& s = ScripterOf(B);
  TZELTextChannel& in = TZELTextChannel::StdInput();
  for (Integer i = 0; i < B.ParamCount; ++i) {
    String text;
    // A handler replaces standard input and is asked once per variable, for read and readln alike.
    if (s.OnReadInput) {
      s.OnReadInput(s, text);
    } else {
      text = in.ReadString();
      if (Line) in.SkipLine();
    }
    StoreRead(B.Param(i), text);
  }
  if (Line && B.ParamCount == 0 && !s.OnReadInput) {
    // A bare readln waits for a line and drops it. ReadString comes first because it raises at the
    // end of standard input, where SkipLine alone would return silently. With a handler set,
    // nothing is asked.
    in.ReadString();
    in.SkipLine();
  }
}
void DoRead(TZELMethodBody& B) { Read(B, false); }
void DoReadln(TZELMethodBody& B) { Read(B, true); }

// Calls of InitPascalLibrary less those of DonePascalLibrary; registration runs when it rises from
// 0 to 1.
Integer InitCount = 0;

struct TConstant {
  const Char* Name;
  Integer Value;
};
// Type codes as scripts see them. varArray and varByRef are flags added to a type code, and
// varTypeMask strips them: 8192 + 3 = 8195, and 8195 and 4095 gives 3 again.
constexpr TConstant VariantCodes[] = {
    {u"varEmpty", 0},     {u"varNull", 1},      {u"varSmallint", 2},  {u"varInteger", 3},  {u"varSingle", 4},
    {u"varDouble", 5},    {u"varCurrency", 6},  {u"varDate", 7},      {u"varOleStr", 8},   {u"varDispatch", 9},
    {u"varError", 10},    {u"varBoolean", 11},  {u"varVariant", 12},  {u"varUnknown", 13}, {u"varByte", 17},
    {u"varStrArg", 72},   {u"varString", 256},  {u"varAny", 257},     {u"varTypeMask", 4095},
    {u"varArray", 8192},  {u"varByRef", 16384},
};

}  // namespace

void InitPascalLibrary() {
  if (InitCount++ > 0) return;
  // Seeds the generator behind the script's Random, so that runs do not repeat one sequence.
  Randomize();
  const Integer ns = RegisterNamespace(PascalNamespaceName, -1);
  for (const TConstant& c : VariantCodes) RegisterIntConstant(c.Name, c.Value, -1);

  RegisterStdRoutine(u"ArcCos", &RealFunction<DArcCos>, 1, ns);
  RegisterStdRoutine(u"ArcTan", &RealFunction<DArcTan>, 1, ns);
  RegisterStdRoutine(u"ArcTan2", &DoArcTan2, 2, ns);
  RegisterStdRoutine(u"ArcSin", &RealFunction<DArcSin>, 1, ns);
  RegisterStdRoutine(u"Cos", &RealFunction<DCos>, 1, ns);
  RegisterStdRoutine(u"Tan", &RealFunction<DTan>, 1, ns);
  RegisterStdRoutine(u"Sin", &RealFunction<DSin>, 1, ns);
  RegisterStdRoutine(u"Cosh", &RealFunction<DCosh>, 1, ns);
  RegisterStdRoutine(u"Tanh", &RealFunction<DTanh>, 1, ns);
  RegisterStdRoutine(u"Sinh", &RealFunction<DSinh>, 1, ns);
  // The -1 leaves the number of arguments to StepBy. Only the first parameter is flagged true, the
  // one StepBy writes its result back to.
  RegisterStdRoutineEx(u"Inc", &DoInc, -1, {typeINTEGER, typeVOID}, {true, false}, ns);
  RegisterStdRoutineEx(u"Dec", &DoDec, -1, {typeINTEGER, typeVOID}, {true, false}, ns);
  RegisterStdRoutine(u"Pos", &DoPos, 2, ns);
  RegisterStdRoutine(u"Copy", &DoCopy, 3, ns);
  RegisterStdRoutine(u"Delete", &DoDelete, 3, ns);
  RegisterStdRoutine(u"Insert", &DoInsert, 3, ns);
  RegisterRoutine(u"function Abs(const X: Variant): Variant;", HostRoutine(&HostAbs), ns);
  RegisterRoutine(u"function Exp(const X: Variant): Variant;", HostRoutine(&HostExp), ns);
  RegisterRoutine(u"function Ln(const X: Variant): Variant;", HostRoutine(&HostLn), ns);
  RegisterStdRoutine(u"Sqr", &RealFunction<DSqr>, 1, ns);
  // The whole truncated value: a result cut to 32 bits would be a wrong number.
  RegisterRoutine(u"function Trunc(const X: Variant): Int64;", HostRoutine(&HostTrunc), ns);
  RegisterRoutine(u"function Random(Range: Integer): Integer;", HostRoutine(&HostRandom), ns);
  RegisterRoutine(u"function Chr(X: Byte): Char;", HostRoutine(&HostChr), -1);
  RegisterStdRoutine(u"Ord", &DoOrd, 1, ns);
  // DoAssignFile finds this class by its name when it makes the object for a file variable, so it
  // has to be registered.
  RegisterClassType(TFileWrapper::StaticClass(), -1);
  RegisterClassType(TextFile::StaticClass(), -1);
  RegisterStdRoutine(u"AssignFile", &DoAssignFile, 2, ns);
  RegisterStdRoutine(u"Eoln", &TextTest<&TZELTextChannel::Eoln>, 1, ns);
  RegisterStdRoutine(u"SeekEoln", &TextTest<&TZELTextChannel::SeekEoln>, 1, ns);
  RegisterStdRoutine(u"Eof", &TextTest<&TZELTextChannel::Eof>, 1, ns);
  RegisterStdRoutine(u"SeekEof", &TextTest<&TZELTextChannel::SeekEof>, 1, ns);
  RegisterStdRoutine(u"Append", &TextOp<&TZELTextChannel::Append>, 1, ns);
  RegisterStdRoutine(u"Flush", &TextOp<&TZELTextChannel::Flush>, 1, ns);
  RegisterStdRoutine(u"Reset", &DoReset, 1, ns);
  RegisterStdRoutine(u"Rewrite", &DoRewrite, 1, ns);
  RegisterStdRoutine(u"CloseFile", &DoCloseFile, 1, ns);
  // The console routines take a varying number of arguments, even none, and count them themselves.
  RegisterStdRoutine(u"write", &DoWrite, -1, ns);
  RegisterStdRoutine(u"writeln", &DoWriteln, -1, ns);
  RegisterStdRoutine(u"read", &DoRead, -1, ns);
  RegisterStdRoutine(u"readln", &DoReadln, -1, ns);
  RegisterRoutine(u"function VarArrayCreate(const Bounds: array of Integer; VarType: Integer): Variant;",
                  HostRoutine(&HostVarArrayCreate), -1);
  RegisterRoutine(u"function VarArrayOf(const Values: array of Variant): Variant;", HostRoutine(&HostVarArrayOf), -1);
  RegisterRoutine(u"function VarArrayDimCount(const A: Variant): Integer;", HostRoutine(&HostVarArrayDimCount), -1);
  RegisterRoutine(u"function VarArrayLowBound(const A: Variant; Dim: Integer): Integer;",
                  HostRoutine(&HostVarArrayLowBound), -1);
  RegisterRoutine(u"function VarArrayHighBound(const A: Variant; Dim: Integer): Integer;",
                  HostRoutine(&HostVarArrayHighBound), -1);
  RegisterRoutine(u"function VarIsArray(const A: Variant): Boolean;", HostRoutine(&HostVarIsArray), -1);
  RegisterRoutine(u"function Round(X: Extended): Int64;", HostRoutine(&HostRound), -1);
  RegisterRoutine(u"function Int(X: Extended): Extended;", HostRoutine(&HostInt), -1);
}

void DonePascalLibrary() {
  // The count stops at 0: at -1 the next two calls of InitPascalLibrary would both register
  // everything.
  if (InitCount > 0) --InitCount;
}
