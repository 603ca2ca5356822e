// Particle effect files, loaded through storage beside an 8 x 8 texture "spark.png", then run
// for a few steps on the recording render back end (no device).
#include <memory>

#include "fuzz_support.h"
#include "particles/particle.h"
#include "particles/particle_random.h"
#include "render/recording_backend.h"
#include "render/render.h"
#include "render/texture.h"

namespace {

// An 8 x 8 white RGBA picture.
constexpr unsigned char kSparkPng[] = {
    137, 80,  78,  71,  13,  10,  26,  10,  0,   0,   0,   13,  73,  72,  68,  82,
    0,   0,   0,   8,   0,   0,   0,   8,   8,   6,   0,   0,   0,   196, 15,  190,
    139, 0,   0,   0,   22,  73,  68,  65,  84,  120, 156, 99,  252, 255, 255, 255,
    127, 6,   60,  128, 9,   159, 228, 240, 81,  0,   0,   27,  110, 4,   12,  137,
    221, 109, 11,  0,   0,   0,   0,   73,  69,  78,  68,  174, 66,  96,  130};

// The back end, started once; what it recorded is dropped after every input.
quib::RecordingBackend& Backend() {
  static quib::RecordingBackend* backend = [] {
    auto owned = std::make_unique<quib::RecordingBackend>(quib::BackendKind::kD3D9);
    quib::RecordingBackend* kept = owned.get();
    quib::InstallRenderBackend(std::move(owned));
    quib::InitRenderer();
    quib::AllocateBatchLayers();
    return kept;
  }();
  return *backend;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::RecordingBackend& backend = Backend();
  quib::SeedParticleRandom(1);
  quib::fuzz::MountFiles(
      {{"fx.txt", std::string(quib::fuzz::AsText(data, size))},
       {"spark.png", std::string(reinterpret_cast<const char*>(kSparkPng), sizeof kSparkPng)}});
  std::unique_ptr<quib::ParticleEffect> effect;
  quib::fuzz::Refusable([&] {
    effect = quib::LoadParticleEffect("fx.txt");
    if (!effect) return;
    for (int step = 0; step < 8; ++step) {
      quib::UpdateParticleEffect(*effect, 0.1f);
      quib::RenderParticleEffect(*effect);
    }
  });
  quib::FreeParticleEffect(effect);
  quib::ReleaseAllTextures();
  backend.clearRecording();
  return 0;
}
