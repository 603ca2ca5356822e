/*
 * Answers questions about pixel formats, turns results into the error text of the API the back end
 * mirrors, and provides the 4x4 matrix helpers. Each function stands alone and keeps no state.
 */
#include "render/cpu_device/cpu_types.h"

namespace quib::cpu {

int BytesPerPixel(Format format) {
  switch (format) {
    case Format::kA8R8G8B8:
    case Format::kX8R8G8B8:
    case Format::kD24S8:
      return 4;
    case Format::kR5G6B5:
    case Format::kA4R4G4B4:
    case Format::kD16:
      return 2;
    // Any format not listed, including kUnknown, reports 0 bytes per pixel.
    default:
      return 0;
  }
}

bool IsColorFormat(Format format) {
  // The depth formats D16 and D24S8 are not colour formats.
  return format == Format::kA8R8G8B8 || format == Format::kX8R8G8B8 || format == Format::kR5G6B5 ||
         format == Format::kA4R4G4B4;
}

bool HasAlphaChannel(Format format) {
  // X8R8G8B8 is excluded because its alpha is not stored and samples as 1.
  return format == Format::kA8R8G8B8 || format == Format::kA4R4G4B4;
}

const char* FormatName(Format format) {
  switch (format) {
    case Format::kA8R8G8B8: return "A8R8G8B8";
    case Format::kX8R8G8B8: return "X8R8G8B8";
    case Format::kR5G6B5: return "R5G6B5";
    case Format::kA4R4G4B4: return "A4R4G4B4";
    case Format::kD16: return "D16";
    case Format::kD24S8: return "D24S8";
    default: return "UNKNOWN";
  }
}

const char* ResultName(Result result) {
  switch (result) {
    case Result::kOk: return "S_OK";
    case Result::kDeviceLost: return "D3DERR_DEVICELOST";
    case Result::kDeviceNotReset: return "D3DERR_DEVICENOTRESET";
    case Result::kInvalidCall: return "D3DERR_INVALIDCALL";
    case Result::kOutOfMemory: return "E_OUTOFMEMORY";
    case Result::kOutOfVideoMemory: return "D3DERR_OUTOFVIDEOMEMORY";
    case Result::kNotAvailable: return "D3DERR_NOTAVAILABLE";
    case Result::kInvalidDevice: return "D3DERR_INVALIDDEVICE";
  }
  // Reached only for a value outside the enumerators, since the switch returns for each of them.
  return "Unknown error";
}

Matrix Matrix::Identity() {
  Matrix r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// With points as row vectors, p * Multiply(a, b) equals (p * a) * b, so a is applied first. For
// example, Multiply(world, view) maps a point through world and then through view.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  }
  return r;
}

}  // namespace quib::cpu
