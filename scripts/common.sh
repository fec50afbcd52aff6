# Shared by the set-up scripts: installs what a fresh Debian 12 machine lacks
# and builds the project.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  rapidjson-dev               # the JSON parser that keeps numbers as written
  librsvg2-bin                # renders the SVG icon at the .icns sizes at build time
  fonts-dejavu-core fontconfig
  libssl-dev libarchive-dev   # the updater: Ed25519 signatures (and the tests' certificates), unpacking
  systemd shellcheck          # the service action script's tests: systemctl, systemd-analyze, a lint
  desktop-file-utils dpkg-dev file  # the install test: desktop entry check, the .deb and its dependencies
  e2fsprogs                   # chattr: the uninstaller's tests make items immovable
  iproute2 procps             # network namespaces for the service's broadcast tests (ip, sysctl)
  clang-format                # the test command checks the layout of every C++ file
  valgrind                    # the benchmarks count instructions with callgrind
)

install_missing() {
  local missing=()
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Fails, naming the files, when a C++ file is not laid out as .clang-format says.
check_layout() {
  (cd "$root" && git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
}

# build DIR [cmake options...]
build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
