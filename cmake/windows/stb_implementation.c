/* The Windows build's stb_image and stb_vorbis: Debian's headers (libstb-dev) compiled once,
   as there is no mingw build of libstb to link. The Linux build links Debian's libstb. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_vorbis.h>
