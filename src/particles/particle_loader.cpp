// Reading effect files: Parcon lists named "generator", each holding its keys or naming a
// file whose root items are the keys.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "diag/log.h"
#include "formats/parcon.h"
#include "particles/particle.h"
#include "render/image/image_loader.h"
#include "render/texture.h"
#include "storage/storage_path.h"

namespace quib {
namespace {

// What a curve's key times raise: the generator's lifetime or its cycle.
enum class CurveSpan { kLifetime, kCycle };

// Carries the generator being filled and the file named in its messages across all key readers;
// the two flags record whether particle_limit and explosion_parts appeared, so FinishGenerator can
// tell an explicit value from a default.
struct GeneratorReader {
  ParticleGenerator& generator;
  const std::string& file;
  bool has_limit = false;
  bool has_explosion_parts = false;
};

// Key names match case-insensitively, so "Gravity" and "GRAVITY" both select gravity.
bool NameIs(const std::string& name, const char* expected) {
  return strcasecmp(name.c_str(), expected) == 0;
}

// Truncates toward zero and saturates: 1.2345 s gives 1234 ms, -0.0009 s gives 0, and 3e6 s gives
// INT_MAX.
int ClampedMilliseconds(float seconds) {
  double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
  if (!(ms > INT_MIN)) return INT_MIN;  // also NaN
  if (ms > INT_MAX) return INT_MAX;
  return static_cast<int>(ms);
}

// One key from the cursor's list: the time, then the components; a missing second component
// equals the first, a missing third the second.
ParticleCurveKey ReadKey(ParconCursor cursor, int components, float& seconds) {
  ParticleCurveKey key;
  // The key stores whole milliseconds, but the unrounded seconds go back through seconds so
  // lifetime or cycle is raised by the exact time.
  seconds = ParconNextFloat(cursor, 0);
  key.time_ms = ClampedMilliseconds(seconds);
  key.value[0] = ParconNextFloat(cursor, 0);
  for (int i = 1; i < components; ++i) {
    key.value[i] = ParconHasNextValue(cursor) ? ParconNextFloat(cursor, 0) : key.value[i - 1];
  }
  // Fills the slots past components with the last component read, so a one-component key (0.5 2)
  // holds {2, 2, 2}; components must be at least 1.
  for (int i = components; i < 3; ++i) key.value[i] = key.value[components - 1];
  return key;
}

// A curve whose setKey refuses the key leaves lifetime and cycle untouched; an accepted key raises
// the chosen span to its time, so alpha keys at 0 s and 2.5 s leave lifetime at least 2.5.
void AddKey(GeneratorReader& reader, ParticleCurve& curve, ParconCursor cursor, int components,
            CurveSpan span, const std::string& list_name) {
  float seconds = 0;
  ParticleCurveKey key = ReadKey(cursor, components, seconds);
  if (!curve.setKey(key)) {
    LogPrintf("Particles: %s: more than %d keys in %s, key at %d ms ignored", reader.file.c_str(),
              kParticleCurveMaxKeys, list_name.c_str(), key.time_ms);
    return;
  }
  float& raised = span == CurveSpan::kLifetime ? reader.generator.lifetime : reader.generator.cycle;
  if (seconds > raised) raised = seconds;
}

// (name time values...) gives one key; (name [time values...] [...]) one key per "[" list.
void ReadCurve(GeneratorReader& reader, ParticleCurve& curve, const ParconList& list,
               int components, CurveSpan span) {
  // Used only to name the list in the overflow message.
  const std::string& list_name = list[0].text;
  // The form is chosen by the second item alone: if it is a list, every list item after the name
  // is a key and loose values among them are skipped; otherwise the whole list is one key.
  if (list.size() > 1 && list[1].kind == ParconItem::kList) {
    for (size_t i = 1; i < list.size(); ++i) {
      if (list[i].kind != ParconItem::kList) continue;
      AddKey(reader, curve, ParconCursor{&list[i].items, 0}, components, span, list_name);
    }
  } else {
    AddKey(reader, curve, ParconCursor{&list, 0}, components, span, list_name);
  }
}

// min [max]: max defaults to min.
void ReadRange(ParconCursor cursor, float range[2]) {
  range[0] = ParconNextFloat(cursor, 0);
  // (gravity 5) gives {5, 5}; (gravity 2 8) gives {2, 8}.
  range[1] = ParconHasNextValue(cursor) ? ParconNextFloat(cursor, 0) : range[0];
}

// Coords, sprites and the default frame all size themselves from the texture, so a texture key
// must come before them in the file.
const Texture& RequireTexture(const ParticleGenerator& generator) {
  if (!generator.texture) QUIB_ERROR("Texture is not initialized!");
  return *generator.texture;
}

void ReadCoords(ParticleGenerator& generator, ParconCursor cursor) {
  const Texture& texture = RequireTexture(generator);
  ParticleFrame frame;
  frame.u0 = ParconNextFloat(cursor, 0);
  frame.v0 = ParconNextFloat(cursor, 0);
  frame.u1 = ParconNextFloat(cursor, 0);
  frame.v1 = ParconNextFloat(cursor, 0);
  // The hotspot is the frame's centre in pixels: u0 0 and u1 0.25 on a 256-pixel-wide texture give
  // hotspot_x 32.
  frame.hotspot_x = (frame.u1 - frame.u0) * static_cast<float>(texture.texture_width) / 2.0f;
  frame.hotspot_y = (frame.v1 - frame.v0) * static_cast<float>(texture.texture_height) / 2.0f;
  generator.frames.push_back(frame);
}

// Reads any number of sprite names from the one list, appending one frame for each in order.
void ReadSprites(ParticleGenerator& generator, ParconCursor cursor) {
  const Texture& texture = RequireTexture(generator);
  const float width = static_cast<float>(texture.texture_width);
  const float height = static_cast<float>(texture.texture_height);
  while (ParconHasNextValue(cursor)) {
    const std::string* name = ParconNextString(cursor);
    const Sprite* sprite = FindSprite(&texture, name ? *name : std::string());
    if (!sprite) {
      QUIB_ERROR("Can't find sptite \"%s\" in texture \"%s\"!", name ? name->c_str() : "",
                 texture.name.c_str());
    }
    ParticleFrame frame;
    // Sprite pixels become texture fractions: x 64 and width 32 on a 256-wide texture give u0 0.25
    // and u1 0.375.
    frame.u0 = static_cast<float>(sprite->x) / width;
    frame.v0 = static_cast<float>(sprite->y) / height;
    frame.u1 = static_cast<float>(sprite->x + sprite->width) / width;
    frame.v1 = static_cast<float>(sprite->y + sprite->height) / height;
    frame.hotspot_x = static_cast<float>(sprite->hotspot_x);
    frame.hotspot_y = static_cast<float>(sprite->hotspot_y);
    generator.frames.push_back(frame);
  }
}

// The channel a "shape_mask..." list selects: red unless the rest of the name (after an
// optional "_") is green, blue or alpha.
int MaskChannel(const std::string& list_name) {
  // Skips the ten characters of "shape_mask", which ReadGeneratorKey has matched before ReadMask
  // calls this: "shape_mask_blue" gives 2, plain "shape_mask" leaves an empty rest and gives 0.
  // The result indexes a pixel's RGBA bytes.
  const char* rest = list_name.c_str() + 10;
  if (*rest == '_') ++rest;
  if (strcasecmp(rest, "green") == 0) return 1;
  if (strcasecmp(rest, "blue") == 0) return 2;
  if (strcasecmp(rest, "alpha") == 0) return 3;
  return 0;
}

void ReadMask(ParticleGenerator& generator, const ParconList& list) {
  ParconCursor cursor{&list, 0};
  const std::string* named = ParconNextString(cursor);
  std::string path = named ? *named : std::string();
  size_t last_slash = path.find_last_of('/');
  // The dot is searched only in the last path component, so "fx.d/star" still gets ".png" appended
  // while "star.tga" is kept as it is.
  size_t dot = path.find('.', last_slash == std::string::npos ? 0 : last_slash + 1);
  if (dot == std::string::npos) path += ".png";
  Surface surface;
  LoadSurface(surface, path);
  const int w = surface.width;
  const int h = surface.height;
  // By default one pixel step is one unit, so the points span w - 1 units across.
  float full_w = static_cast<float>(w - 1);
  float full_h = static_cast<float>(h - 1);
  if (ParconHasNextValue(cursor) && w > 1) {
    full_w = ParconNextFloat(cursor, 0);
    if (h > 1) {
      // A missing height keeps the image's aspect: w 65, h 33 and width 128 give 128 / 64 * 32 =
      // 64.
      full_h = ParconHasNextValue(cursor)
                   ? ParconNextFloat(cursor, 0)
                   : full_w / static_cast<float>(w - 1) * static_cast<float>(h - 1);
    }
  }
  const int channel = MaskChannel(list[0].text);
  // The size arguments are read before this check; a surface without pixels adds no points.
  if (!surface.pixels) return;
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      // The indexing reads 4 bytes per pixel with rows packed back to back.
      const uint8_t* pixel = surface.pixels + (static_cast<size_t>(j) * w + i) * 4;
      // Only channel values of 32 and above mark a point.
      if (pixel[channel] <= 31) continue;
      // Columns map linearly onto -full_w/2 .. +full_w/2; an image one pixel wide puts every point
      // at x 0.
      float x = w > 1 ? static_cast<float>(i) / static_cast<float>(w - 1) * full_w - full_w / 2 : 0;
      float y = h > 1 ? static_cast<float>(j) / static_cast<float>(h - 1) * full_h - full_h / 2 : 0;
      // mask_points holds interleaved x, y pairs, and each shape_mask key appends to what earlier
      // ones left.
      generator.mask_points.push_back(x);
      generator.mask_points.push_back(y);
    }
  }
}

// Dispatches one key list by its name; a list without a name or with a name no branch matches is
// ignored. Keys apply in file order, so a repeated scalar key overrides the earlier one while
// frames and mask points accumulate.
void ReadGeneratorKey(GeneratorReader& reader, const ParconList& list) {
  ParticleGenerator& g = reader.generator;
  ParconCursor cursor{&list, 0};
  const std::string* named = ParconListName(cursor);
  if (!named) return;
  const std::string& name = *named;
  if (NameIs(name, "particle_alpha")) {
    // The particle_* curves stretch lifetime, while flow, burst and the starting_* curves stretch
    // cycle; the number is how many components each key carries.
    ReadCurve(reader, g.alpha, list, 1, CurveSpan::kLifetime);
  } else if (NameIs(name, "particle_color")) {
    ReadCurve(reader, g.colour, list, 3, CurveSpan::kLifetime);
  } else if (NameIs(name, "particle_scale")) {
    ReadCurve(reader, g.scale, list, 1, CurveSpan::kLifetime);
  } else if (NameIs(name, "particle_spin")) {
    ReadCurve(reader, g.spin, list, 1, CurveSpan::kLifetime);
  } else if (NameIs(name, "flow")) {
    ReadCurve(reader, g.flow, list, 1, CurveSpan::kCycle);
  } else if (NameIs(name, "burst")) {
    ReadCurve(reader, g.burst, list, 1, CurveSpan::kCycle);
  } else if (NameIs(name, "starting_direction")) {
    ReadCurve(reader, g.starting_direction, list, 2, CurveSpan::kCycle);
  } else if (NameIs(name, "starting_rotation")) {
    ReadCurve(reader, g.starting_rotation, list, 2, CurveSpan::kCycle);
  } else if (NameIs(name, "starting_velocity")) {
    ReadCurve(reader, g.starting_velocity, list, 2, CurveSpan::kCycle);
  } else if (NameIs(name, "radial_acceleration")) {
    ReadRange(cursor, g.radial);
  } else if (NameIs(name, "tangential_acceleration")) {
    ReadRange(cursor, g.tangential);
  } else if (NameIs(name, "gravity")) {
    ReadRange(cursor, g.gravity);
  } else if (NameIs(name, "generator_angle")) {
    g.setAngle(ParconNextFloat(cursor, 0));
  } else if (NameIs(name, "texture")) {
    const std::string* path = ParconNextString(cursor);
    // The new texture is loaded before the old one is released; frames already read keep
    // coordinates computed from the old texture.
    Texture* texture = LoadTexture(path ? *path : std::string());
    if (g.texture) ReleaseTexture(g.texture);
    g.texture = texture;
  } else if (NameIs(name, "coords")) {
    ReadCoords(g, cursor);
  } else if (NameIs(name, "sprite")) {
    ReadSprites(g, cursor);
  } else if (NameIs(name, "blending")) {
    const std::string* mode = ParconNextString(cursor);
    // Mode names compare case-sensitively, and an unknown mode leaves the previous blending.
    if (mode && *mode == "add") g.blending = ParticleBlending::kAdd;
    if (mode && *mode == "alpha") g.blending = ParticleBlending::kAlpha;
    if (mode && *mode == "subtr") g.blending = ParticleBlending::kSubtract;
  } else if (NameIs(name, "particle_limit")) {
    // The pool is clamped to 0 .. kParticleLimitMax and rebuilt from default particles, so a
    // repeated particle_limit replaces the earlier pool.
    int limit = std::clamp(ParconNextInt(cursor), 0, kParticleLimitMax);
    g.particles.assign(static_cast<size_t>(limit), Particle{});
    reader.has_limit = true;
  } else if (NameIs(name, "explosion_parts")) {
    // Not clamped, unlike particle_limit.
    g.explosion_parts = ParconNextInt(cursor);
    reader.has_explosion_parts = true;
  } else if (NameIs(name, "relative_direction")) {
    // Any non-zero integer turns the flag on.
    g.relative_direction = ParconNextInt(cursor) != 0;
  } else if (NameIs(name, "relative_rotation")) {
    g.relative_rotation = ParconNextInt(cursor) != 0;
  } else if (NameIs(name, "looped")) {
    g.looped = ParconNextInt(cursor) != 0;
  } else if (strncasecmp(name.c_str(), "shape_mask", 10) == 0) {
    ReadMask(g, list);
  }
}

void ReadGeneratorKeys(GeneratorReader& reader, const ParconList& keys) {
  // Item 0 is skipped, as in the root loop, and so are loose values such as an include file name.
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].kind == ParconItem::kList) ReadGeneratorKey(reader, keys[i].items);
  }
}

// The defaults that depend on what the keys left.
void FinishGenerator(GeneratorReader& reader) {
  ParticleGenerator& g = reader.generator;
  // A curve that got no key becomes a constant 1 from time 0.
  if (g.scale.empty()) g.scale.setKey(ParticleCurveKey{0, {1, 1, 1}});
  if (g.alpha.empty()) g.alpha.setKey(ParticleCurveKey{0, {1, 1, 1}});
  if (g.colour.empty()) g.colour.setKey(ParticleCurveKey{0, {1, 1, 1}});
  // A zero lifetime or cycle becomes one second.
  if (g.lifetime == 0) g.lifetime = 1;
  if (g.cycle == 0) g.cycle = 1;
  // Without coords or sprites, one default frame is added with its hotspot at the texture's
  // centre, which needs the texture here as well.
  if (g.frames.empty()) {
    const Texture& texture = RequireTexture(g);
    ParticleFrame whole;
    whole.hotspot_x = static_cast<float>(texture.texture_width) / 2.0f;
    whole.hotspot_y = static_cast<float>(texture.texture_height) / 2.0f;
    g.frames.push_back(whole);
  }
  // Defaults to half the pool, rounded down: a limit of 7 gives 3.
  if (!reader.has_explosion_parts) g.explosion_parts = static_cast<int>(g.particles.size()) / 2;
  if (!reader.has_limit) {
    QUIB_WARNING("Particle generator in %s has no particle_limit: it shows no particles",
                 reader.file.c_str());
  }
}

void OpenParconFile(ParconReader& reader, const std::string& path) {
  if (!ParconOpen(reader, path)) QUIB_ERROR("Parcon Error: Cannot find file %s!", path.c_str());
}

}  // namespace

std::unique_ptr<ParticleEffect> LoadParticleEffect(std::string_view path) {
  // Messages and includes use normalised asset paths.
  const std::string file = NormalizeAssetPath(path);
  ParconReader reader;
  OpenParconFile(reader, file);
  const ParconList& root = ParconParse(reader);
  auto effect = std::make_unique<ParticleEffect>();
  // Each root list named "generator" in any case yields one generator, in file order; other root
  // items are skipped.
  for (size_t i = 1; i < root.size(); ++i) {
    if (root[i].kind != ParconItem::kList) continue;
    const ParconList& list = root[i].items;
    const std::string* name = ParconListName(ParconCursor{&list, 0});
    if (!name || !NameIs(*name, "generator")) continue;
    auto generator = std::make_unique<ParticleGenerator>();
    // Text at item 1 makes the generator an include; otherwise the list's own items are its keys.
    const std::string* include = ParconText(ParconCursor{&list, 1});
    if (include) {
      // The named file's root items are this generator's keys. Its own "generator" lists are
      // not keys, so one file can never pull in another chain of files.
      const std::string other = NormalizeAssetPath(*include);
      ParconReader included;
      OpenParconFile(included, other);
      // Messages from an included generator name the included file.
      GeneratorReader keys{*generator, other};
      ReadGeneratorKeys(keys, ParconParse(included));
      FinishGenerator(keys);
    } else {
      GeneratorReader keys{*generator, file};
      ReadGeneratorKeys(keys, list);
      FinishGenerator(keys);
    }
    effect->generators.push_back(std::move(generator));
  }
  // A file with no generator list gives null rather than an empty effect.
  if (effect->generators.empty()) return nullptr;
  return effect;
}

}  // namespace quib
