#!/usr/bin/env bash
# Only src/platform/ may use the operating system's services and read the clock. Media
# and toolkit headers are kept out by the build (cmake/fence); these cannot be, because
# the standard library includes them itself.
set -u
src="$2/src"
headers='^\s*#\s*include\s*[<"](unistd\.h|fcntl\.h|dlfcn\.h|dirent\.h|spawn\.h|pthread\.h|iconv\.h|sys/|X11/|thread>)'
clocks='\b(system_clock|steady_clock|high_resolution_clock|clock_gettime|gettimeofday)\b|\b(localtime|gmtime)(_r)?\s*\(|std::time\s*\(|\btime\s*\(\s*(nullptr|NULL|0)\s*\)'
exempt="^$src/platform/"
leaks=$(grep -rnE "$headers|$clocks" "$src" --include='*.cpp' --include='*.h' |
        grep -vE "$exempt" | grep -vE '^[^:]+:[0-9]+:\s*//')
if [ -n "$leaks" ]; then
  echo "operating-system headers or clock readings that belong in src/platform/ only:"
  echo "$leaks"
  exit 1
fi
