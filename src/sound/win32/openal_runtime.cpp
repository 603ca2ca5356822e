// OpenAL on Windows, found at run time: the OpenAL functions the engine calls are defined here
// and forward to OpenAL32.dll (or OpenAL Soft's soft_oal.dll) shipped beside quib.exe or
// installed in the system folder; the working directory (the game's folder) is never searched.
// Without the library alcOpenDevice finds no device and the engine runs without sound, as it
// does whenever the default device can't be opened.
#include <windows.h>

#include <al.h>
#include <alc.h>

#include <mutex>

#include "diag/log.h"

namespace {

// Each function: name, result, parameters, arguments, result without the library.
#define QUIB_OPENAL_FUNCTIONS(X)                                                                     \
  X(alBufferData, void, (ALuint b, ALenum f, const ALvoid* d, ALsizei s, ALsizei r), (b, f, d, s, r), ) \
  X(alDeleteBuffers, void, (ALsizei n, const ALuint* b), (n, b), )                                   \
  X(alDeleteSources, void, (ALsizei n, const ALuint* s), (n, s), )                                   \
  X(alGenBuffers, void, (ALsizei n, ALuint* b), (n, b), )                                            \
  X(alGenSources, void, (ALsizei n, ALuint* s), (n, s), )                                            \
  X(alGetError, ALenum, (void), (), AL_INVALID_OPERATION)                                            \
  X(alGetSourcei, void, (ALuint s, ALenum p, ALint* v), (s, p, v), )                                 \
  X(alListener3f, void, (ALenum p, ALfloat a, ALfloat b, ALfloat c), (p, a, b, c), )                 \
  X(alListenerfv, void, (ALenum p, const ALfloat* v), (p, v), )                                      \
  X(alSourcePause, void, (ALuint s), (s), )                                                          \
  X(alSourcePlay, void, (ALuint s), (s), )                                                           \
  X(alSourceQueueBuffers, void, (ALuint s, ALsizei n, const ALuint* b), (s, n, b), )                 \
  X(alSourceStop, void, (ALuint s), (s), )                                                           \
  X(alSourceUnqueueBuffers, void, (ALuint s, ALsizei n, ALuint* b), (s, n, b), )                     \
  X(alSourcef, void, (ALuint s, ALenum p, ALfloat v), (s, p, v), )                                   \
  X(alSourcefv, void, (ALuint s, ALenum p, const ALfloat* v), (s, p, v), )                           \
  X(alSourcei, void, (ALuint s, ALenum p, ALint v), (s, p, v), )                                     \
  X(alcCloseDevice, ALCboolean, (ALCdevice * d), (d), ALC_FALSE)                                     \
  X(alcCreateContext, ALCcontext*, (ALCdevice * d, const ALCint* a), (d, a), nullptr)                \
  X(alcDestroyContext, void, (ALCcontext * c), (c), )                                                \
  X(alcMakeContextCurrent, ALCboolean, (ALCcontext * c), (c), ALC_FALSE)                             \
  X(alcOpenDevice, ALCdevice*, (const ALCchar* n), (n), nullptr)

// Holds one pointer per listed function, all null until resolved, plus loaded. The forwarders test
// loaded before they touch any pointer.
struct OpenAL {
// Each entry becomes a pointer with the OpenAL calling convention and the listed parameters, so a
// forwarder can pass its arguments straight through.
#define QUIB_OPENAL_POINTER(name, result, parameters, arguments, fallback) result(AL_APIENTRY* name) parameters = nullptr;
  QUIB_OPENAL_FUNCTIONS(QUIB_OPENAL_POINTER)
#undef QUIB_OPENAL_POINTER
  bool loaded = false;
};

template <typename Function>
void Resolve(HMODULE library, const char* name, Function& function) {
  // Going through void* converts the generic procedure pointer to the field's exact type. A
  // missing export leaves the field null, which the completeness check catches.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The library is loaded on the first call of any forwarder. std::call_once makes concurrent first
// calls wait for that single attempt. A failed attempt is never retried, so sound stays off for
// the rest of the process.
const OpenAL& TheOpenAL() {
  static OpenAL al;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE library = nullptr;
    for (const wchar_t* name : {L"OpenAL32.dll", L"soft_oal.dll"}) {
      // Each name is looked for beside the executable and in the system folder, and OpenAL32.dll
      // is tried before soft_oal.dll.
      library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (library) break;
    }
    if (!library) {
      quib::LogPrintf("Sound: no OpenAL32.dll beside the engine or in the system folder: sound is off.");
      return;
    }
#define QUIB_OPENAL_RESOLVE(name, result, parameters, arguments, fallback) Resolve(library, #name, al.name);
    QUIB_OPENAL_FUNCTIONS(QUIB_OPENAL_RESOLVE)
#undef QUIB_OPENAL_RESOLVE
    bool complete = true;
// One unresolved function makes the whole set incomplete.
#define QUIB_OPENAL_CHECK(name, result, parameters, arguments, fallback) complete = complete && al.name;
    QUIB_OPENAL_FUNCTIONS(QUIB_OPENAL_CHECK)
#undef QUIB_OPENAL_CHECK
    if (!complete) {
      quib::LogPrintf("Sound: the OpenAL library lacks functions the engine needs: sound is off.");
      // The library is released and every pointer is reset, so nothing can point into unloaded
      // code, and loaded stays false.
      FreeLibrary(library);
      al = OpenAL();
      return;
    }
    // loaded is set only after every pointer has been checked, so forwarders see either a full
    // table or none.
    al.loaded = true;
  });
  return al;
}

}  // namespace

extern "C" {
// Defines each OpenAL entry point under its own name with C linkage, so the engine's OpenAL calls
// land here. Without the library each returns its listed fallback: alGetError reports
// AL_INVALID_OPERATION and alcOpenDevice returns null.
#define QUIB_OPENAL_FORWARD(name, result, parameters, arguments, fallback) \
  result AL_APIENTRY name parameters {                                     \
    const OpenAL& al = TheOpenAL();                                        \
    if (!al.loaded) return fallback;                                       \
    return al.name arguments;                                              \
  }
QUIB_OPENAL_FUNCTIONS(QUIB_OPENAL_FORWARD)
#undef QUIB_OPENAL_FORWARD
}
