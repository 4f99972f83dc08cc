// Streams of the platform's Classes unit: the abstract TStream, memory, handle,
// file, string and resource streams, the stream and filer exceptions, and the
// lookup of resources embedded into the program.
//
// Positions and sizes are 64-bit; Read and Write move at most Count bytes and
// return how many they moved (short at the end of the data). ReadBuffer and
// WriteBuffer insist on the full count.
//
// Resources are the files under resources/<TYPE>/<name>.<ext>, embedded at build
// time into a table; they are found by type folder ("RCDATA" for form data,
// "BITMAP", ...) and by the file's base name, both compared case-insensitively.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/rtl/SysUtils.h"

class TComponent;

ZEL_DECLARE_EXCEPTION(EStreamError, Exception)
ZEL_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
ZEL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)  // "Cannot create file \"%s\". %s"
ZEL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)    // "Cannot open file \"%s\". %s"
ZEL_DECLARE_EXCEPTION(EFilerError, EStreamError)
ZEL_DECLARE_EXCEPTION(EReadError, EFilerError)          // "Stream read error"
ZEL_DECLARE_EXCEPTION(EWriteError, EFilerError)         // "Stream write error"
ZEL_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
ZEL_DECLARE_EXCEPTION(EMethodNotFound, EFilerError)
ZEL_DECLARE_EXCEPTION(EInvalidImage, EFilerError)
ZEL_DECLARE_EXCEPTION(EResNotFound, Exception)          // "Resource %s not found"

// A scoped enumeration so that Seek(Int64, TSeekOrigin) and the older
// Seek(Integer, Word) never compete for a call; its names are in the global scope.
enum class TSeekOrigin : Byte { soBeginning, soCurrent, soEnd };
using enum TSeekOrigin;

// Origins of the older Seek.
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

// File open modes: one access mode, or'ed with one share mode; fmCreate creates
// or truncates and opens for reading and writing. Share modes are accepted and
// not enforced (this machine has no mandatory sharing locks).
constexpr Word fmCreate = 0xFFFF;
constexpr Word fmOpenRead = 0x0000;
constexpr Word fmOpenWrite = 0x0001;
constexpr Word fmOpenReadWrite = 0x0002;
constexpr Word fmShareCompat = 0x0000;
constexpr Word fmShareExclusive = 0x0010;
constexpr Word fmShareDenyWrite = 0x0020;
constexpr Word fmShareDenyRead = 0x0030;
constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  ZEL_DECLARE_CLASS(TStream, TObject)
  virtual Integer Read(void* Buffer, Integer Count) = 0;
  virtual Integer Write(const void* Buffer, Integer Count) = 0;
  // Moves the position and returns it. Seeking before the start raises
  // EStreamError "Invalid stream position"; beyond the end is allowed (a write
  // there fills the gap with zeros) except on string streams, which stop at the end.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;
  Integer Seek(Integer Offset, Word Origin);

  // Raise EReadError "Stream read error" / EWriteError "Stream write error" when
  // fewer than Count bytes move.
  void ReadBuffer(void* Buffer, Integer Count);
  void WriteBuffer(const void* Buffer, Integer Count);
  // Copies Count bytes from Source's position (Count 0: all of Source from its
  // start); returns the bytes copied. Raises EReadError when Source runs short.
  Int64 CopyFrom(TStream* Source, Int64 Count);

  Int64 GetPosition() { return Seek(Int64(0), soCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
  virtual Int64 GetSize();
  virtual void SetSize(Int64 NewSize);

  // Component streaming, defined with the filer (Filer.cpp).
  TComponent* ReadComponent(TComponent* Instance);
  TComponent* ReadComponentRes(TComponent* Instance);
  void WriteComponent(TComponent* Instance);
  void WriteDescendent(TComponent* Instance, TComponent* Ancestor);
  void WriteComponentRes(const String& ResName, TComponent* Instance);
  void WriteDescendentRes(const String& ResName, TComponent* Instance, TComponent* Ancestor);
  void WriteResourceHeader(const String& ResName, Integer& FixupInfo);
  void FixupResourceHeader(Integer FixupInfo);
  void ReadResHeader();
};

// A stream over an open file descriptor. The stream does not close it.
class THandleStream : public TStream {
  ZEL_DECLARE_CLASS(THandleStream, TStream)
  explicit THandleStream(Integer AHandle) : FHandle(AHandle) {}
  using TStream::Seek;
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;
  Integer Handle() const { return FHandle; }

 protected:
  Integer FHandle;
};

// A stream over a named file; closes it when freed. Failing to open raises
// EFOpenError, failing to create EFCreateError, both naming the file and the
// system's reason.
class TFileStream : public THandleStream {
  ZEL_DECLARE_CLASS(TFileStream, THandleStream)
  TFileStream(const String& AFileName, Word Mode, Cardinal Rights = 0666);
  ~TFileStream() override;
  const String& FileName() const { return FFileName; }

 private:
  String FFileName;
};

// A stream over a block of memory owned elsewhere (SetPointer).
class TCustomMemoryStream : public TStream {
  ZEL_DECLARE_CLASS(TCustomMemoryStream, TStream)
  using TStream::Seek;
  Integer Read(void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 GetSize() override { return FSize; }
  void SaveToStream(TStream* Stream);
  void SaveToFile(const String& FileName);
  void* Memory() const { return FMemory; }

 protected:
  void SetPointer(void* Ptr, Int64 Size);

  void* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
};

// A growable stream in memory; the block grows in steps of 8 KB.
class TMemoryStream : public TCustomMemoryStream {
  ZEL_DECLARE_CLASS(TMemoryStream, TCustomMemoryStream)
  TMemoryStream() = default;
  ~TMemoryStream() override;
  void Clear();
  // Replaces the contents with all of Stream (from its start) / the file.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& FileName);
  void SetSize(Int64 NewSize) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Capacity() const { return FCapacity; }

 protected:
  void SetCapacity(Int64 NewCapacity);
  // Returns the block for NewCapacity (rounded up to the growth step); nullptr
  // for 0. Raises EStreamError "Out of memory while expanding memory stream".
  virtual void* Realloc(Int64& NewCapacity);

 private:
  Int64 FCapacity = 0;
};

// A stream over a byte string. The String constructor stores the text in the
// default ANSI code page, or as UTF-8 when asked.
class TStringStream : public TStream {
  ZEL_DECLARE_CLASS(TStringStream, TStream)
  TStringStream() = default;
  explicit TStringStream(const AnsiString& AString) : FDataString(AString) {}
  explicit TStringStream(const char* AString) : FDataString(AString ? AString : "") {}
  explicit TStringStream(const String& AString, bool UTF8 = false);
  using TStream::Seek;
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 GetSize() override { return static_cast<Int64>(FDataString.size()); }
  void SetSize(Int64 NewSize) override;
  // Up to Count bytes from the position.
  AnsiString ReadString(Integer Count);
  void WriteString(const AnsiString& AString);
  const AnsiString& DataString() const { return FDataString; }
  // The bytes decoded as the constructor's coding (ANSI or UTF-8).
  String DataText() const;

 private:
  AnsiString FDataString;
  Int64 FPosition = 0;
  bool FUTF8 = false;
};

// The generated table of embedded resources (cmake/EmbedResources.cmake): Type
// and Name upper-cased ASCII, Data with a terminating 0 beyond Size.
extern "C++" {
struct ZelEmbeddedResource { const char* Type; const char* Name; const std::uint8_t* Data; std::size_t Size; };
extern const ZelEmbeddedResource ZelEmbeddedResources[];
extern const std::size_t ZelEmbeddedResourceCount;
}

// The embedded resource of that name and type, or nullptr.
const ZelEmbeddedResource* FindResourceData(const String& Name, const String& Type);

// A read-only stream over an embedded resource; raises EResNotFound
// "Resource %s not found" when there is none. Instance is accepted for the
// platform's signature: the program has one module.
class TResourceStream : public TCustomMemoryStream {
  ZEL_DECLARE_CLASS(TResourceStream, TCustomMemoryStream)
  TResourceStream(NativeUInt Instance, const String& ResName, const String& ResType);
  // Raises EStreamError "Can't write to a read-only resource stream".
  Integer Write(const void* Buffer, Integer Count) override;
};
