#include "platform/rtl/ClassRecs.h"
#include "platform/rtl/System.h"

#include <mutex>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

String Utf8ToString(std::string_view s) {
  String out;
  out.reserve(s.size());
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + extra >= n) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string StringToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {
// A set of object addresses, open addressing with linear probing: no allocation
// per object, which matters when forms of thousands of components are read.
// Empty slots hold nullptr; the table is at most half full; erasing shifts the
// entries after the gap back, so no tombstones pile up.
class TAddressSet {
 public:
  void Insert(const void* P) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    std::size_t i = Home(P);
    while (FSlots[i] && FSlots[i] != P) i = (i + 1) & FMask;
    if (!FSlots[i]) {
      FSlots[i] = P;
      ++FCount;
    }
  }
  void Erase(const void* P) {
    if (FSlots.empty()) return;
    std::size_t i = Home(P);
    while (FSlots[i] != P) {
      if (!FSlots[i]) return;
      i = (i + 1) & FMask;
    }
    // Close the gap: an entry after it moves into it unless its home lies
    // cyclically after the gap and up to the entry's own place.
    for (std::size_t j = (i + 1) & FMask; FSlots[j]; j = (j + 1) & FMask) {
      std::size_t k = Home(FSlots[j]);
      bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      FSlots[i] = FSlots[j];
      i = j;
    }
    FSlots[i] = nullptr;
    --FCount;
  }
  bool Contains(const void* P) const {
    if (FSlots.empty()) return false;
    for (std::size_t i = Home(P); FSlots[i]; i = (i + 1) & FMask)
      if (FSlots[i] == P) return true;
    return false;
  }

 private:
  std::size_t Home(const void* P) const {
    // The address itself (in 16-byte steps), so objects made one after the other
    // land near each other in the table as they do in memory; the higher bits
    // folded in keep addresses a power of two apart from sharing a slot.
    auto a = reinterpret_cast<std::uintptr_t>(P);
    return static_cast<std::size_t>((a >> 4) ^ (a >> 20) ^ (a >> 36)) & FMask;
  }
  void Grow() {
    std::vector<const void*> old = std::move(FSlots);
    FSlots.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    FMask = FSlots.size() - 1;
    FCount = 0;
    for (const void* P : old)
      if (P) Insert(P);
  }
  std::vector<const void*> FSlots;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
};

// The live-object registry is touched by every construction and destruction, from
// any thread; it is split into shards by address so that threads rarely wait on
// each other.
constexpr std::size_t LiveShards = 64;
struct LiveShard {
  std::mutex Lock;
  TAddressSet Objects;
};
struct LiveRegistry {
  LiveShard Shards[LiveShards];
  std::mutex ClassLock;
  std::unordered_set<const void*> Classes;
  LiveShard& ShardOf(const void* P) {
    auto a = reinterpret_cast<std::uintptr_t>(P);
    return Shards[((a >> 4) ^ (a >> 12)) % LiveShards];
  }
};
LiveRegistry& Registry() {
  static LiveRegistry* r = new LiveRegistry();  // never destroyed: objects may outlive exit
  return *r;
}
}  // namespace

namespace zel_detail {
void NoteClassRec(TClass Cls) {
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.ClassLock);
  r.Classes.insert(Cls);
}
}  // namespace zel_detail

TObject::TObject() {
  LiveShard& s = Registry().ShardOf(this);
  std::lock_guard<std::mutex> g(s.Lock);
  s.Objects.Insert(this);
}

TObject::~TObject() {
  LiveShard& s = Registry().ShardOf(this);
  std::lock_guard<std::mutex> g(s.Lock);
  s.Objects.Erase(this);
}

TClass TObject::StaticClass() {
  static const TClassRec rec = {u"TObject", nullptr, u"System", &zel_detail::FactoryFor<TObject>, nullptr};
  static const bool noted = (zel_detail::NoteClassRec(&rec), true);
  (void)noted;
  return &rec;
}

String TObject::ClassName() const { return ClassType()->Name; }
TClass TObject::ClassParent() const { return ClassType()->Parent; }

bool TObject::ClassInheritsFrom(TClass Cls, TClass Ancestor) {
  for (TClass c = Cls; c; c = c->Parent)
    if (c == Ancestor) return true;
  return false;
}

bool TObject::InheritsFrom(TClass AClass) const { return ClassInheritsFrom(ClassType(), AClass); }

bool IsLiveObject(const void* P) {
  if (!P) return false;
  LiveShard& s = Registry().ShardOf(P);
  std::lock_guard<std::mutex> g(s.Lock);
  return s.Objects.Contains(P);
}

void EnumClassRecs(const std::function<void(TClass Cls)>& Proc) {
  std::vector<TClass> recs;
  {
    auto& r = Registry();
    std::lock_guard<std::mutex> g(r.ClassLock);
    recs.reserve(r.Classes.size());
    for (const void* c : r.Classes) recs.push_back(static_cast<TClass>(c));
  }
  for (TClass c : recs) Proc(c);
}

bool IsClassRec(const void* P) {
  if (!P) return false;
  auto& r = Registry();
  std::lock_guard<std::mutex> g(r.ClassLock);
  return r.Classes.count(P) != 0;
}

TObject* CreateInstance(TClass Cls, void* Arg) {
  if (!Cls || !Cls->Factory) return nullptr;
  return Cls->Factory(Arg);
}
