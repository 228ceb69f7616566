#!/usr/bin/env bash
# Only src/platform/ may include toolkit, OS-service or media-library headers.
set -u
src="$2/src"
pattern='^\s*#\s*include\s*[<"](Q[A-Za-z]+|SDL[^>"]*|ft2build\.h|freetype/|fontconfig/|iconv\.h|jpeglib\.h|png\.h|gif_lib\.h|vorbis/|mpg123\.h|sndfile\.h|fluidsynth\.h|libav|pixman|dlfcn\.h|unistd\.h|fcntl\.h|dirent\.h|spawn\.h|pthread\.h|sys/|X11/|wayland|alsa/|pulse/)'
leaks=$(grep -rnE "$pattern" "$src" --include='*.cpp' --include='*.h' | grep -v "^$src/platform/")
if [ -n "$leaks" ]; then
  echo "headers that belong in src/platform/ only:"
  echo "$leaks"
  exit 1
fi
