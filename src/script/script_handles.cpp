/*
 * Maps script-visible handles to engine objects through a growable vector of slots and a stack of
 * freed slot indices. add reuses the most recently freed slot or appends one, then packs kind,
 * slot and that slot's current generation into the pointer bits. find unpacks them and accepts
 * only a matching kind, an in-range occupied slot and an equal generation. remove and removeAll
 * clear the entry and bump its generation, so earlier encodings of the slot stop matching;
 * LuaHandleArg turns a failed lookup into a Lua error.
 */
#include "script/script_handles.h"

#include "script/lua_base.h"

namespace quib {
namespace {

// Bits of a handle: kind in 8, slot in 24 and generation in 32 (64-bit pointers). The slot is
// stored plus one and the generation starts at 1, so no handle is ever null.
constexpr int kSlotBits = 24;
// 2^24 - 1 = 16777215 is both the mask of the slot field and an impossible slot: add stops growing
// at that size, so slot + 1 always fits in 24 bits.
constexpr uint32_t kSlotLimit = (1u << kSlotBits) - 1;

uintptr_t Encode(ScriptHandleKind kind, uint32_t slot, uint32_t generation) {
  static_assert(sizeof(uintptr_t) >= 8, "handles need 64-bit pointers");
  // Example: kParticleEffect (2), slot 5, generation 1 gives (1 << 32) | (2 << 24) | 6 =
  // 0x102000006.
  return (static_cast<uintptr_t>(generation) << 32) |
         (static_cast<uintptr_t>(static_cast<uint8_t>(kind)) << kSlotBits) |
         static_cast<uintptr_t>(slot + 1);
}

struct Decoded {
  ScriptHandleKind kind;
  uint32_t slot;  // kSlotLimit when the value cannot be a handle
  uint32_t generation;
};

Decoded Decode(const void* handle) {
  const auto bits = reinterpret_cast<uintptr_t>(handle);
  // A zero slot field, as in a null pointer, decodes to kSlotLimit, which is never below
  // slots_.size(), so find rejects it.
  const auto slot_plus_one = static_cast<uint32_t>(bits & kSlotLimit);
  return {static_cast<ScriptHandleKind>((bits >> kSlotBits) & 0xFF),
          slot_plus_one == 0 ? kSlotLimit : slot_plus_one - 1, static_cast<uint32_t>(bits >> 32)};
}

}  // namespace

void* ScriptHandleTable::add(ScriptHandleKind kind, void* object) {
  uint32_t slot = 0;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    if (slots_.size() >= kSlotLimit) return nullptr;
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& entry = slots_[slot];
  entry.object = object;
  entry.kind = kind;
  return reinterpret_cast<void*>(Encode(kind, slot, entry.generation));
}

void* ScriptHandleTable::find(const void* handle, ScriptHandleKind kind) const {
  const Decoded decoded = Decode(handle);
  if (decoded.kind != kind || decoded.slot >= slots_.size()) return nullptr;
  const Slot& entry = slots_[decoded.slot];
  // The stored kind is checked as well, so a made-up value with the right slot and generation but
  // another kind finds nothing.
  if (!entry.object || entry.kind != kind || entry.generation != decoded.generation) {
    return nullptr;
  }
  return entry.object;
}

void* ScriptHandleTable::handleOf(ScriptHandleKind kind, const void* object) const {
  if (!object) return nullptr;
  // Linear scan over every slot; the first occupied match wins.
  for (size_t slot = 0; slot < slots_.size(); ++slot) {
    const Slot& entry = slots_[slot];
    if (entry.object == object && entry.kind == kind) {
      return reinterpret_cast<void*>(Encode(kind, static_cast<uint32_t>(slot), entry.generation));
    }
  }
  return nullptr;
}

void* ScriptHandleTable::remove(const void* handle, ScriptHandleKind kind) {
  void* object = find(handle, kind);
  if (!object) return nullptr;
  const uint32_t slot = Decode(handle).slot;
  Slot& entry = slots_[slot];
  entry.object = nullptr;
  // A slot whose generation would wrap is retired rather than reused.
  if (++entry.generation != 0) free_slots_.push_back(slot);
  return object;
}

void ScriptHandleTable::removeAll(ScriptHandleKind kind, void (*forget)(void* object)) {
  for (size_t slot = 0; slot < slots_.size(); ++slot) {
    Slot& entry = slots_[slot];
    if (!entry.object || entry.kind != kind) continue;
    void* object = entry.object;
    entry.object = nullptr;
    // The entry is cleared before forget runs, so the handle no longer resolves while forget
    // works.
    if (++entry.generation != 0) free_slots_.push_back(static_cast<uint32_t>(slot));
    if (forget) forget(object);
  }
}

int ScriptHandleTable::liveCount() const {
  int count = 0;
  for (const Slot& entry : slots_) count += entry.object != nullptr;
  return count;
}

ScriptHandleTable& TheScriptHandles() {
  static ScriptHandleTable table;
  return table;
}

void* LuaHandleArg(lua_State* state, int index, ScriptHandleKind kind, const char* function,
                   const char* what) {
  const void* candidate = lua_touserdata(state, index);
  if (!candidate) LuaRaiseError(state, "%s(NULL)", function);
  void* object = TheScriptHandles().find(candidate, kind);
  if (!object) LuaRaiseError(state, "%s: %s handle is not loaded", function, what);
  return object;
}

}  // namespace quib
