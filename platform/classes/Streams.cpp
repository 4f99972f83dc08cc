/*
 * Implements byte streams over file descriptors, growable heap memory, strings and embedded
 * resources behind one Read, Write and Seek interface. The base class builds exact transfers, size
 * queries and copying on those three calls, so a new stream kind gets them by supplying the
 * primitives. Read and Write report a short transfer through their result, while ReadBuffer and
 * WriteBuffer turn it into an exception. The memory streams share a block, size and position, and
 * writing or resizing may move that block, so pointers into it do not survive such calls.
 */
#include "platform/classes/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/rtl/CodePages.h"

ZEL_IMPLEMENT_CLASS(EStreamError, u"Classes")
ZEL_IMPLEMENT_CLASS(EFileStreamError, u"Classes")
ZEL_IMPLEMENT_CLASS(EFCreateError, u"Classes")
ZEL_IMPLEMENT_CLASS(EFOpenError, u"Classes")
ZEL_IMPLEMENT_CLASS(EFilerError, u"Classes")
ZEL_IMPLEMENT_CLASS(EReadError, u"Classes")
ZEL_IMPLEMENT_CLASS(EWriteError, u"Classes")
ZEL_IMPLEMENT_CLASS(EClassNotFound, u"Classes")
ZEL_IMPLEMENT_CLASS(EMethodNotFound, u"Classes")
ZEL_IMPLEMENT_CLASS(EInvalidImage, u"Classes")
ZEL_IMPLEMENT_CLASS(EResNotFound, u"Classes")
ZEL_IMPLEMENT_CLASS(TStream, u"Classes")
ZEL_IMPLEMENT_CLASS(THandleStream, u"Classes")
ZEL_IMPLEMENT_CLASS(TFileStream, u"Classes")
ZEL_IMPLEMENT_CLASS(TCustomMemoryStream, u"Classes")
ZEL_IMPLEMENT_CLASS(TMemoryStream, u"Classes")
ZEL_IMPLEMENT_CLASS(TStringStream, u"Classes")
ZEL_IMPLEMENT_CLASS(TResourceStream, u"Classes")

namespace {
[[noreturn]] void InvalidPosition() { throw EStreamError(u"Invalid stream position"); }

// New position for a seek from Current within a stream of Size bytes.
Int64 SeekTarget(Int64 Offset, TSeekOrigin Origin, Int64 Current, Int64 Size) {
  Int64 Base = Origin == soBeginning ? 0 : Origin == soCurrent ? Current : Size;
  Int64 Result = Base + Offset;
  if (Result < 0) InvalidPosition();
  return Result;
}

String OsErrorText(int Err) { return S(std::strerror(Err)); }

// Calls Fn(Offset, N) over pieces covering Count bytes, each small enough for
// the Integer counts of Read and Write.
template <class F>
void InPieces(Int64 Count, F Fn) {
  for (Int64 Done = 0; Done < Count;) {
    Integer N = Integer(std::min<Int64>(Count - Done, 0x40000000));
    Fn(Done, N);
    Done += N;
  }
}

// Memory stream blocks grow in steps of this many bytes.
constexpr Int64 kMemoryDelta = 0x2000;

}  // namespace

// ---------------------------------------------------------------------------
// TStream

Integer TStream::Seek(Integer Offset, Word Origin) {
  // The range check comes before the cast, so that an unknown origin cannot reach the 64-bit Seek,
  // where the implementations here treat anything but the first two origins as the end.
  if (Origin > soFromEnd) throw EStreamError(u"Invalid stream operation");
  return static_cast<Integer>(Seek(Int64(Offset), static_cast<TSeekOrigin>(Origin)));
}

// All or nothing for the caller: a negative count or a short read raises, and a zero count
// succeeds without calling Read. Bytes read before a failure have still been taken from the
// stream.
void TStream::ReadBuffer(void* Buffer, Integer Count) {
  if (Count != 0 && (Count < 0 || Read(Buffer, Count) != Count)) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, Integer Count) {
  if (Count != 0 && (Count < 0 || Write(Buffer, Count) != Count)) throw EWriteError(u"Stream write error");
}

// Finds the size by seeking to the end and then returning to the saved position, so it needs a
// seekable stream and moves the position for a moment.
Int64 TStream::GetSize() {
  Int64 Pos = Seek(Int64(0), soCurrent);
  Int64 Result = Seek(Int64(0), soEnd);
  Seek(Pos, soBeginning);
  return Result;
}

// By default a request to resize is ignored without an error; streams that can change their size
// override this.
void TStream::SetSize(Int64) {}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (!Source) return 0;
  // A count of 0 means the whole source from its beginning; any other count copies from the
  // source's current position.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  if (Count < 0) return 0;
  constexpr Integer kBufSize = 0xF000;
  auto Buffer = std::make_unique<char[]>(size_t(std::min<Int64>(Count, kBufSize)) + 1);
  Int64 Result = Count;
  // Copies through a buffer of at most 61440 bytes: 150000 bytes go as 61440, 61440 and 27120. A
  // short read or write raises from the buffer calls, so reaching the end means the full count was
  // copied.
  while (Count > 0) {
    Integer N = Integer(std::min<Int64>(Count, kBufSize));
    Source->ReadBuffer(Buffer.get(), N);
    WriteBuffer(Buffer.get(), N);
    Count -= N;
  }
  return Result;
}

// ---------------------------------------------------------------------------
// THandleStream, TFileStream

Integer THandleStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  Integer Done = 0;
  // One system call may deliver less than was asked, so the loop goes on until the count is met,
  // the file ends or an error occurs. An interrupted call is repeated; another error shows up only
  // as a smaller result.
  while (Done < Count) {
    ssize_t N = ::read(FHandle, static_cast<char*>(Buffer) + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += Integer(N);
  }
  return Done;
}

Integer THandleStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  Integer Done = 0;
  while (Done < Count) {
    ssize_t N = ::write(FHandle, static_cast<const char*>(Buffer) + Done, size_t(Count - Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += Integer(N);
  }
  return Done;
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t R = ::lseek(FHandle, off_t(Offset), Whence);
  if (R < 0) {
    if (errno == EINVAL) InvalidPosition();
    throw EStreamError(u"Stream seek error. " + OsErrorText(errno));
  }
  return Int64(R);
}

void THandleStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) InvalidPosition();
  // Truncating does not move the descriptor's offset, so the old position is noted here and pulled
  // back to the new end if it would lie beyond it.
  Int64 Pos = Seek(Int64(0), soCurrent);
  if (::ftruncate(FHandle, off_t(NewSize)) != 0)
    throw EStreamError(u"Stream size error. " + OsErrorText(errno));
  if (Pos > NewSize) Seek(NewSize, soBeginning);
}

TFileStream::TFileStream(const String& AFileName, Word Mode, Cardinal Rights)
    : THandleStream(-1), FFileName(AFileName) {
  std::string Path = StringToUtf8(AFileName);
  if (Mode == fmCreate) {
    // An existing file is emptied. Close-on-exec keeps the descriptor from being inherited by
    // programs this process starts.
    FHandle = ::open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(Rights));
    if (FHandle < 0)
      throw EFCreateError(u"Cannot create file \"" + AFileName + u"\". " + OsErrorText(errno));
    return;
  }
  int Access = (Mode & 3) == fmOpenWrite ? O_WRONLY : (Mode & 3) == fmOpenReadWrite ? O_RDWR : O_RDONLY;
  FHandle = ::open(Path.c_str(), Access | O_CLOEXEC);
  // Saved at once because the calls below may overwrite errno before the message is built.
  int Err = errno;
  if (FHandle >= 0) {
    // A directory opens for reading here; as a file stream it is an error.
    struct stat St;
    if (::fstat(FHandle, &St) == 0 && S_ISDIR(St.st_mode)) {
      ::close(FHandle);
      // The value -1 leads to the throw below. The descriptor has to be closed by hand here, since
      // the destructor does not run for an object whose constructor throws.
      FHandle = -1;
      Err = EISDIR;
    }
  }
  if (FHandle < 0) throw EFOpenError(u"Cannot open file \"" + AFileName + u"\". " + OsErrorText(Err));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// ---------------------------------------------------------------------------
// Memory streams

void TCustomMemoryStream::SetPointer(void* Ptr, Int64 Size) {
  FMemory = Ptr;
  FSize = Size;
}

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  // The position may lie past the end after a seek; that reads as end of data, and the check keeps
  // the subtraction below positive.
  if (Count <= 0 || FPosition >= FSize) return 0;
  Integer N = Integer(std::min<Int64>(Count, FSize - FPosition));
  std::memcpy(Buffer, static_cast<char*>(FMemory) + FPosition, size_t(N));
  FPosition += N;
  return N;
}

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  const char* P = static_cast<const char*>(FMemory);
  InPieces(FSize, [&](Int64 Offset, Integer N) { Stream->WriteBuffer(P + Offset, N); });
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TFileStream Stream(FileName, fmCreate);
  SaveToStream(&Stream);
}

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  SetCapacity(0);
  FSize = 0;
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  Int64 Count = Stream->GetSize();
  // Sizes the block first so that the pieces can be read straight into it. The pointer must be
  // fetched after this call, which may move the block.
  SetSize(Count);
  char* P = static_cast<char*>(FMemory);
  InPieces(Count, [&](Int64 Offset, Integer N) { Stream->ReadBuffer(P + Offset, N); });
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  // Realloc may round the capacity up through its reference parameter, so the stored value is the
  // real block size. If it throws, block and capacity stay as they were.
  void* P = Realloc(NewCapacity);
  FMemory = P;
  FCapacity = NewCapacity;
}

void* TMemoryStream::Realloc(Int64& NewCapacity) {
  if (NewCapacity < 0) InvalidPosition();
  // Rounds up to a multiple of 8192, so a request for 100 on an empty stream gives 8192. A request
  // equal to the current size is taken exactly, which trims the spare room.
  if (NewCapacity > 0 && NewCapacity != FSize)
    NewCapacity = (NewCapacity + (kMemoryDelta - 1)) & ~(kMemoryDelta - 1);
  if (NewCapacity == FCapacity) return FMemory;
  if (NewCapacity == 0) {
    std::free(FMemory);
    return nullptr;
  }
  void* P = std::realloc(FMemory, size_t(NewCapacity));
  if (!P) throw EStreamError(u"Out of memory while expanding memory stream");
  return P;
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) InvalidPosition();
  Int64 OldSize = FSize;
  SetCapacity(NewSize);
  FSize = NewSize;
  // Growth is zero-filled, since realloc leaves the added bytes undefined.
  if (NewSize > OldSize) std::memset(static_cast<char*>(FMemory) + OldSize, 0, size_t(NewSize - OldSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  Int64 Pos = FPosition + Count;
  if (Pos > FSize) {
    // Grow by a quarter at least, so writing byte by byte stays linear.
    if (Pos > FCapacity) SetCapacity(std::max(Pos, FCapacity + FCapacity / 4));
    // After a seek past the end the gap is zeroed: with size 10 and position 20, writing 5 bytes
    // clears bytes 10 to 19 and leaves a size of 25.
    if (FPosition > FSize) std::memset(static_cast<char*>(FMemory) + FSize, 0, size_t(FPosition - FSize));
    FSize = Pos;
  }
  std::memmove(static_cast<char*>(FMemory) + FPosition, Buffer, size_t(Count));
  FPosition = Pos;
  return Count;
}

// ---------------------------------------------------------------------------
// TStringStream

TStringStream::TStringStream(const String& AString, bool UTF8)
    : FDataString(UTF8 ? StringToUtf8(AString) : StringToAnsi(AString)), FUTF8(UTF8) {}

String TStringStream::DataText() const {
  return FUTF8 ? Utf8ToString(FDataString) : AnsiToString(FDataString);
}

Integer TStringStream::Read(void* Buffer, Integer Count) {
  Int64 Size = GetSize();
  if (Count <= 0 || FPosition >= Size) return 0;
  Integer N = Integer(std::min<Int64>(Count, Size - FPosition));
  std::memcpy(Buffer, FDataString.data() + FPosition, size_t(N));
  FPosition += N;
  return N;
}

Integer TStringStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  // Overwrites in place and extends at the end; what follows the written range
  // is kept.
  size_t End = size_t(FPosition) + size_t(Count);
  if (End > FDataString.size()) FDataString.resize(End);
  std::memcpy(FDataString.data() + FPosition, Buffer, size_t(Count));
  FPosition = Int64(End);
  return Count;
}

Int64 TStringStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  // Unlike the memory streams, a target past the end is clamped to the end, so a later Write
  // extends the string without leaving a gap.
  FPosition = std::min(SeekTarget(Offset, Origin, FPosition, GetSize()), GetSize());
  return FPosition;
}

void TStringStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) InvalidPosition();
  FDataString.resize(size_t(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

// Returns the stored bytes as they are, without converting the encoding, and advances past them;
// near the end the result is shorter than Count.
AnsiString TStringStream::ReadString(Integer Count) {
  Int64 Size = GetSize();
  if (Count <= 0 || FPosition >= Size) return AnsiString();
  Integer N = Integer(std::min<Int64>(Count, Size - FPosition));
  AnsiString Result = FDataString.substr(size_t(FPosition), size_t(N));
  FPosition += N;
  return Result;
}

void TStringStream::WriteString(const AnsiString& AString) {
  WriteBuffer(AString.data(), Integer(AString.size()));
}

// ---------------------------------------------------------------------------
// Resources

namespace {
std::string UpperAscii(const String& S) {
  std::string R = StringToUtf8(S);
  for (char& C : R)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return R;
}
}  // namespace

// The arguments are upper-cased but the table's entries are not, so an entry is found only if its
// name and type are stored in upper case. Returns nullptr when nothing matches.
const ZelEmbeddedResource* FindResourceData(const String& Name, const String& Type) {
  std::string N = UpperAscii(Name), T = UpperAscii(Type);
  for (std::size_t I = 0; I < ZelEmbeddedResourceCount; ++I) {
    const ZelEmbeddedResource& R = ZelEmbeddedResources[I];
    if (N == R.Name && T == R.Type) return &R;
  }
  return nullptr;
}

TResourceStream::TResourceStream(NativeUInt, const String& ResName, const String& ResType) {
  const ZelEmbeddedResource* R = FindResourceData(ResName, ResType);
  if (!R) throw EResNotFound(u"Resource " + ResName + u" not found");
  // The table is constant; the stream only reads it.
  SetPointer(const_cast<std::uint8_t*>(R->Data), Int64(R->Size));
}

Integer TResourceStream::Write(const void*, Integer) {
  throw EStreamError(u"Can't write to a read-only resource stream");
}
